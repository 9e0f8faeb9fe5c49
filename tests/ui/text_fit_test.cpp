// Every fixed text of both windows shows whole in the fonts the setup script installs:
// measured with font metrics against its control's box. Run at scale 1 and, by a
// second registration with QT_SCALE_FACTOR=2, at scale 2. A missing font fails here.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

#include "tests/support/fake_platform.h"
#include "tests/ui/control_places.h"
#include "ui/about_window.h"
#include "ui/clickable_label.h"
#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/main_window.h"
#include "ui/options_window.h"

using namespace tesmoro::ui;

namespace {

// Rounded up, so a text 99.2 pixels wide counts as 100 and cannot pass a 99-pixel room by
// truncation.
int advance(const QWidget* control, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(control->font()).horizontalAdvance(text)));
}

// The room a control gives its text: a label's contents, a button's contents
// rectangle, a box's text area.
int room(QWidget* control) {
    // Builds the style option from the button itself. The width is what the style leaves for the
    // label after its bevel and padding.
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()
            ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
            .width();
    }
    // The frame width counts only when the box is framed; the box's own text margins are then
    // taken off both sides.
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        QStyleOptionFrame option;
        option.initFrom(box);
        option.lineWidth =
            box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box)
                            : 0;
        const QMargins margins = box->textMargins();
        return box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box).width() -
               margins.left() - margins.right();
    }
    // Any other control is taken as a label. Its contentsRect already leaves out the frame, and
    // the margin is taken off each side.
    auto* label = qobject_cast<QLabel*>(control);
    return label->contentsRect().width() - 2 * label->margin();
}

// Labels are split on '\r' and each line is measured on its own; buttons and boxes hold one line.
QStringList textLines(QWidget* control) {
    if (auto* button = qobject_cast<QPushButton*>(control))
        return {button->text()};
    if (auto* box = qobject_cast<QLineEdit*>(control))
        return {box->text()};
    return qobject_cast<QLabel*>(control)->text().split(QLatin1Char('\r'));
}

// The face a control asked for decides which installed faces may stand for it.
FontFace requestedFace(const QFont& font) {
    // A font with no families gives an empty first name, which falls through to Plain, as does any
    // face besides the two named.
    const QString first = font.families().value(0);
    if (first == QStringLiteral("宋体"))
        return FontFace::Song;
    if (first == QStringLiteral("华文细黑"))
        return FontFace::Xihei;
    return FontFace::Plain;
}

}  // namespace

// The three windows are made once in initTestCase and shared by every row, so each control is
// measured where the window placed it.
class TextFitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyTextFitsItsControl_data();
    void everyTextFitsItsControl();
    void optionsWindowShowsEveryTextWhole();
    void longLinkGrowsLeftThenShrinks_data();
    void longLinkGrowsLeftThenShrinks();

private:
    QTemporaryDir m_settings;
    std::unique_ptr<FakePlatform> m_platform;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<AboutWindow> m_about;
    std::unique_ptr<AboutWindow> m_dedication;  // an About window showing the dedication
};

void TextFitTest::initTestCase() {
    // The options chosen below are kept in a folder of this run's own.
    QVERIFY(m_settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    // Registered before any window exists, so the windows' fonts resolve through the
    // substitutions.
    registerFontSubstitutions();
    m_platform = std::make_unique<FakePlatform>();
    m_main = std::make_unique<MainWindow>(*m_platform,
                                          [] { return std::filesystem::temp_directory_path(); });
    // The unique_ptrs own the windows; deleting themselves on close would free them a second time.
    m_main->setAttribute(Qt::WA_DeleteOnClose, false);
    m_about = std::make_unique<AboutWindow>(*m_platform);
    m_dedication = std::make_unique<AboutWindow>(*m_platform);
    for (QWidget* window :
         {static_cast<QWidget*>(m_main.get()), static_cast<QWidget*>(m_about.get()),
          static_cast<QWidget*>(m_dedication.get())}) {
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    // Replaced after the window is shown, so this window measures the dedication in the thanks
    // label's box.
    m_dedication->findChild<QLabel*>(QStringLiteral("LblThanks"))
        ->setText(AboutWindow::dedicationText());
}

void TextFitTest::cleanupTestCase() {
    m_dedication.reset();
    m_about.reset();
    m_main.reset();
    m_platform.reset();
}

void TextFitTest::everyTextFitsItsControl_data() {
    QTest::addColumn<QString>("window");  // "main", "about" or "dedication"
    QTest::addColumn<QString>("control");
    for (const test::ControlPlace& c : test::kMainPlaces)
        QTest::newRow(qPrintable(QStringLiteral("main ") + QLatin1String(c.name)))
            << "main" << c.name;
    // The icon is left out: it is a picture, with no text to measure.
    for (const test::ControlPlace& c : test::kAboutPlaces) {
        if (QLatin1String(c.name) != QLatin1String("picIcon"))
            QTest::newRow(qPrintable(QStringLiteral("about ") + QLatin1String(c.name)))
                << "about" << c.name;
    }
    QTest::newRow("about LblThanks with the dedication") << "dedication"
                                                         << "LblThanks";
}

void TextFitTest::everyTextFitsItsControl() {
    QFETCH(QString, window);
    QFETCH(QString, control);

    QWidget* const parent = window == QLatin1String("main")    ? static_cast<QWidget*>(m_main.get())
                            : window == QLatin1String("about") ? m_about.get()
                                                               : m_dedication.get();
    auto* widget = parent->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);

    // A face the setup script installs, not whatever the system falls back to.
    const QString resolved = QFontInfo(widget->font()).family();
    QVERIFY2(standInFaces(requestedFace(widget->font())).contains(resolved),
             qPrintable(QStringLiteral("%1 is drawn in %2").arg(control, resolved)));

    // Each line must fit the control's room on its own; the failure names the line with both
    // widths.
    const int width = room(widget);
    for (const QString& line : textLines(widget)) {
        QVERIFY2(advance(widget, line) <= width,
                 qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3")
                                .arg(line)
                                .arg(advance(widget, line))
                                .arg(width)));
    }
}

// The options window is laid out by Qt: every control gets at least the room its text
// asks for, and the window fits a small desktop. The summary it leaves in the main
// window, with every choice off the default, fits its button.
void TextFitTest::optionsWindowShowsEveryTextWhole() {
    // A window of its own, so the options chosen here leave the shared main window unchanged.
    MainWindow main(*m_platform, [] { return std::filesystem::temp_directory_path(); });
    main.setAttribute(Qt::WA_DeleteOnClose, false);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.showOptions();
    auto* options = main.findChild<OptionsWindow*>();
    QVERIFY(options != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(options));
    const QList<QWidget*> controls = options->findChildren<QWidget*>();
    int texts = 0;
    // Only buttons, labels and combo boxes carry fixed texts; other children are skipped.
    for (QWidget* control : controls) {
        if (qobject_cast<QAbstractButton*>(control) == nullptr &&
            qobject_cast<QLabel*>(control) == nullptr &&
            qobject_cast<QComboBox*>(control) == nullptr)
            continue;
        ++texts;
        QVERIFY2(control->width() >= control->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 is %2 px wide, asks %3")
                                .arg(control->objectName())
                                .arg(control->width())
                                .arg(control->sizeHint().width())));
    }
    // Without this, finding no text controls would let the loop pass with nothing checked.
    QVERIFY(texts > 0);
    // Room on the smallest desktop the window is made for, 800 by 600.
    QVERIFY2(options->width() <= 800 && options->height() <= 560,
             qPrintable(QStringLiteral("%1 x %2").arg(options->width()).arg(options->height())));

    // Every choice off the default makes the longest summary.
    for (const char* name : {"ChkCutAudio", "ChkCarryLine", "ChkKeepHeader", "ChkApplyOffset"})
        options->findChild<QCheckBox*>(QLatin1String(name))->setChecked(true);
    options->findChild<QAbstractButton*>(QStringLiteral("OptChapters"))->click();
    auto* encoding = options->findChild<QComboBox*>(QStringLiteral("CboEncoding"));
    // The last encoding in the list, with the chapters choice and every box ticked, leaves no
    // choice at its default.
    encoding->setCurrentIndex(encoding->count() - 1);
    options->accept();
    auto* summary = main.findChild<QPushButton*>(QStringLiteral("CmdOptionsSummary"));
    QVERIFY(summary->isVisible());
    QVERIFY(advance(summary, summary->text()) <= room(summary));
    // The summary must also end left of the place of the control whose position kLblAD holds.
    QVERIFY(summary->geometry().right() < toPixels(main_layout::kLblAD.left));
}

void TextFitTest::longLinkGrowsLeftThenShrinks_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("grows");
    QTest::addColumn<bool>("shrinks");

    QTest::newRow("default-length address stays") << "support@velkarn.example" << false << false;
    QTest::newRow("longer address grows left")
        << "help-desk@downloads.velkarn.example" << true << false;
    QTest::newRow("very long address grows to the margin, then shrinks")
        << "customer-support-and-questions-of-all-kinds@mirror-downloads.velkarn.example" << true
        << true;
}

// The mail link at its place, with addresses a build might set.
void TextFitTest::longLinkGrowsLeftThenShrinks() {
    QFETCH(QString, address);
    QFETCH(bool, grows);
    QFETCH(bool, shrinks);

    // A bare widget with the main window's font and client size, holding the link alone at its
    // place.
    QWidget window;
    window.setFont(defaultWindowFont());
    window.setFixedSize(toPixels(main_layout::kClientWidth), toPixels(main_layout::kClientHeight));
    const QRect place = toPixels(main_layout::kLblEmail);
    auto* link = new ClickableLabel(QStringLiteral("技术支持 E-mail: ") + address, &window,
                                    QUrl(QStringLiteral("mailto:") + address));
    link->setGeometry(place);
    link->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The size before fitting; a smaller size afterwards means the text was shrunk.
    const qreal points = link->font().pointSizeF();
    link->fitTextGrowingLeft(toPixels(main_layout::kLinkLeftLimit));

    // Right edge, top and height stay where the layout put them; only the left edge moves.
    QCOMPARE(link->geometry().right(), place.right());
    QCOMPARE(link->geometry().top(), place.top());
    QCOMPARE(link->geometry().height(), place.height());
    // The left edge moves past its place only when the text needs more room, never past the limit.
    // It reaches the limit exactly when the text must also shrink.
    QCOMPARE(link->geometry().left() < place.left(), grows);
    QVERIFY(link->geometry().left() >= toPixels(main_layout::kLinkLeftLimit));
    if (shrinks)
        QCOMPARE(link->geometry().left(), toPixels(main_layout::kLinkLeftLimit));
    QCOMPARE(link->font().pointSizeF() < points, shrinks);
    // Whatever the outcome, the whole text fits the final width.
    QVERIFY(advance(link, link->text()) <= link->contentsRect().width());
}

QTEST_MAIN(TextFitTest)
#include "text_fit_test.moc"
