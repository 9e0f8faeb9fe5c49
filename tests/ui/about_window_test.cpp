// The About window opened from the main window's button, with a recording platform:
// its texts and places, one window at a time, keys, closing, and the dedication.
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "tesmoro_config.h"
#include "tests/support/fake_platform.h"
#include "tests/ui/control_places.h"
#include "tests/ui/window_input.h"
#include "ui/about_window.h"
#include "ui/contrast.h"
#include "ui/main_window.h"

using namespace tesmoro;
using namespace tesmoro::ui;

namespace {

// Collects every top-level AboutWindow that is alive right now. The About window has no parent, so
// it appears among the top-level widgets, and the tests count open windows with this.
QList<AboutWindow*> aboutWindows() {
    QList<AboutWindow*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* about = qobject_cast<AboutWindow*>(widget))
            found << about;
    }
    return found;
}

// Lets closed windows finish destroying themselves.
void runDeferredDeletes() {
    // The tests that expect m_about to be null after a close depend on this call. Until it runs,
    // the closed window still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// Qt Test runs every slot between init(), which opens a fresh main window and presses its About
// button, and cleanup(), which deletes the windows and then the fake platform.
class AboutWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensWithItsTexts();
    void placesEveryControl_data();
    void placesEveryControl();
    void secondPressOnlyRaisesIt();
    void keysPressTheRightButton_data();
    void keysPressTheRightButton();
    void closeButtonClosesWithoutDonating();
    void textsReadOnTheDesktopsColours_data();
    void textsReadOnTheDesktopsColours();
    void dedicationNeedsThanksFirst();
    void reopeningStartsOver();

private:
    AboutWindow* pressAbout();
    QLabel* label(const char* name) const { return m_about->findChild<QLabel*>(name); }
    QPushButton* button(const char* name) const { return m_about->findChild<QPushButton*>(name); }

    // The main window takes this platform by reference, so the platform is released only after the
    // windows are gone.
    std::unique_ptr<FakePlatform> m_platform;
    QPointer<MainWindow> m_main;
    // QPointer turns null when the window is destroyed. The closing tests read exactly that.
    QPointer<AboutWindow> m_about;
};

void AboutWindowTest::init() {
    m_platform = std::make_unique<FakePlatform>();
    m_main = new MainWindow(*m_platform, [] { return std::filesystem::temp_directory_path(); });
    m_main->show();
    // Every test starts with exactly one About window open, because pressAbout gives null in any
    // other case.
    m_about = pressAbout();
    QVERIFY(m_about != nullptr);
    // Waiting until the window is exposed lets the clicks and keys that follow reach it.
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
}

void AboutWindowTest::cleanup() {
    // The About window is not a child of the main window, so deleting the main window does not
    // delete it. Any About window still open is deleted on its own.
    delete m_main;
    qDeleteAll(aboutWindows());
    m_platform.reset();
}

AboutWindow* AboutWindowTest::pressAbout() {
    // Without the button, this gives null, and init's check reports it.
    auto* command1 = m_main->findChild<QPushButton*>(QStringLiteral("Command1"));
    if (command1 == nullptr)
        return nullptr;
    QTest::mouseClick(command1, Qt::LeftButton);
    const QList<AboutWindow*> open = aboutWindows();
    // Two or more open windows also give null, so a second press that built a new window would
    // fail secondPressOnlyRaisesIt.
    return open.size() == 1 ? open.first() : nullptr;
}

void AboutWindowTest::opensWithItsTexts() {
    QCOMPARE(m_about->objectName(), QStringLiteral("FrmAbout"));
    QCOMPARE(m_about->windowTitle(), QStringLiteral("关于 Tesmoro"));
    QCOMPARE(label("LblTitle")->text(), QStringLiteral("Tesmoro 0.1"));
    QCOMPARE(label("LblAuthor")->text(), QStringLiteral("作者：Velkarn"));
    QCOMPARE(button("CmdReg")->text(), QStringLiteral("捐助"));
    QCOMPARE(button("CmdOK")->text(), QStringLiteral("确定"));
    // The focus starts on OK, which keysPressTheRightButton relies on in the rows that target OK.
    QCOMPARE(m_about->focusWidget(), button("CmdOK"));
    QVERIFY(button("CmdReg")->isDefault() || button("CmdOK")->isDefault());
    QVERIFY(!m_about->windowIcon().isNull());
    QVERIFY(label("picIcon")->pixmap().size() == QSize(32, 32));
    // The picture label shows only a pixmap, so its name for assistive tools is checked through
    // the accessibility interface.
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(label("picIcon"));
    QVERIFY(picture != nullptr);
    QCOMPARE(picture->text(QAccessible::Name), QStringLiteral("Tesmoro"));

    // Five lines, each begun by one carriage return and no line feed.
    const QStringList thanks = label("LblThanks")->text().split(QLatin1Char('\r'));
    // A line feed would survive inside one of the parts below, so its absence is checked on the
    // whole text.
    QVERIFY(!label("LblThanks")->text().contains(QLatin1Char('\n')));
    QCOMPARE(thanks.size(), 5);
    QCOMPARE(thanks[0], QStringLiteral("特别感谢："));
    // The second line is empty.
    QCOMPARE(thanks[1], QString());
    QVERIFY(thanks[2].startsWith(QStringLiteral("\u3000\u3000我的同学 ")));
    // The prefix is seven characters long, so a size above 8 means at least two characters follow
    // it.
    QVERIFY(thanks[2].size() > 8);
    QVERIFY(thanks[3].startsWith(QStringLiteral("\u3000\u3000我的老师 ")));
    // Exactly one 、 mark appears in this line.
    QCOMPARE(thanks[3].count(QStringLiteral("、")), 1);
    QVERIFY(thanks[4].startsWith(QStringLiteral("\u3000\u3000")));
    QVERIFY(thanks[4].endsWith(QStringLiteral(" 全体同学")));
    QCOMPARE(thanks[4].count(QLatin1Char(' ')), 2);  // school, class, then the words

    // A fixed dialog border, out of the task bar, and ownerless, yet its closing
    // still ends the program once the main window has gone.
    QCOMPARE(m_about->size(), test::kAboutClientSize);
    QCOMPARE(m_about->minimumSize(), m_about->maximumSize());
    QVERIFY(!(m_about->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(m_about->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(m_about->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(m_about->windowType(), Qt::Tool);
    QVERIFY(m_about->parentWidget() == nullptr);
    QVERIFY(!m_about->isModal());
    QVERIFY(m_about->testAttribute(Qt::WA_QuitOnClose));
}

void AboutWindowTest::placesEveryControl_data() {
    test::addPlaceRows(test::kAboutPlaces);
}

void AboutWindowTest::placesEveryControl() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    test::checkPlace(*m_about, name, place);
    // When the place check failed, the control may be missing and findChild would give null, so
    // the test stops here.
    if (QTest::currentTestFailed()) {
        return;
    }
    auto* control = m_about->findChild<QWidget*>(name);
    QCOMPARE(control->font(), m_about->font());
    // The picture label carries no text, so it is left out of the colour checks.
    if (auto* text = qobject_cast<QLabel*>(control); text != nullptr && name != "picIcon") {
        QVERIFY2(text->autoFillBackground(), "labels are opaque");
        // Under the test's default palette, only the author line follows the window's text colour
        // and the other labels are black.
        const QColor expected =
            name == "LblAuthor" ? m_about->palette().color(QPalette::WindowText) : QColor(0, 0, 0);
        QCOMPARE(text->palette().color(QPalette::WindowText), expected);
    }
}

void AboutWindowTest::secondPressOnlyRaisesIt() {
    // Change what a fresh load would reset, then press the button again.
    test::doubleClick(label("LblThanks"));
    test::doubleClick(label("picIcon"));
    const QString dedication = label("LblThanks")->text();
    QVERIFY(dedication.startsWith(QStringLiteral("For you:")));

    // The second press must give the very window that is already open, with its changed text kept.
    QCOMPARE(pressAbout(), m_about.data());
    QCOMPARE(aboutWindows().size(), 1);
    QCOMPARE(label("LblThanks")->text(), dedication);
}

void AboutWindowTest::keysPressTheRightButton_data() {
    // A button, or empty for the window itself with no button focused.
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("donates");
    QTest::addColumn<bool>("closes");

    // Esc closes the window wherever the focus is, and never opens a page.
    QTest::newRow("Esc with focus on OK") << "CmdOK" << int(Qt::Key_Escape) << false << true;
    QTest::newRow("Esc on the window") << "" << int(Qt::Key_Escape) << false << true;
    QTest::newRow("Esc on the donate button") << "CmdReg" << int(Qt::Key_Escape) << false << true;
    // With no button focused, Enter goes to the default button. These rows show that this is the
    // donate button, which opens the page and leaves the window open.
    QTest::newRow("Enter with no button focused") << "" << int(Qt::Key_Return) << true << false;
    // A focused button takes Enter before the default button does, so Enter on OK closes the
    // window without donating.
    QTest::newRow("Enter on OK") << "CmdOK" << int(Qt::Key_Return) << false << true;
    QTest::newRow("keypad Enter on OK") << "CmdOK" << int(Qt::Key_Enter) << false << true;
    QTest::newRow("Enter on the donate button") << "CmdReg" << int(Qt::Key_Return) << true << false;
}

void AboutWindowTest::keysPressTheRightButton() {
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(bool, donates);
    QFETCH(bool, closes);

    QWidget* widget = target.isEmpty() ? static_cast<QWidget*>(m_about)
                                       : m_about->findChild<QPushButton*>(target);
    QVERIFY(widget != nullptr);
    // With an empty target, the focus is cleared first so the key reaches the window itself rather
    // than the OK button.
    if (target.isEmpty() && m_about->focusWidget() != nullptr) {
        m_about->focusWidget()->clearFocus();
    }
    QTest::keyClick(widget, Qt::Key(key));
    runDeferredDeletes();

    const QList<QUrl> expected =
        donates ? QList<QUrl>{QUrl(QStringLiteral(TESMORO_HOME_URL)).resolved(QUrl("/reg.htm"))}
                : QList<QUrl>{};
    QCOMPARE(m_platform->openedUrls, expected);
    QCOMPARE(m_about.isNull(), closes);
}

void AboutWindowTest::closeButtonClosesWithoutDonating() {
    // close() gives true when the window accepted being closed, the same route the title bar's
    // close button takes.
    QVERIFY(m_about->close());
    runDeferredDeletes();
    QVERIFY(m_about.isNull());
    QVERIFY(m_platform->openedUrls.isEmpty());
    // The main window is still open, so closing the About window must not ask the platform to
    // quit.
    QCOMPARE(m_platform->quitRequests, 0);
}

void AboutWindowTest::textsReadOnTheDesktopsColours_data() {
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("titleAndThanks");
    QTest::addColumn<QColor>("author");

    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // On a light desktop the title and the thanks stay black, the author line takes
    // the desktop's text colour.
    QTest::newRow("light") << QColor(0xef, 0xef, 0xef) << black << black << black;
    QTest::newRow("light with grey text") << QColor(0xf6, 0xf5, 0xf4) << QColor(0x2e, 0x34, 0x36)
                                          << black << QColor(0x2e, 0x34, 0x36);
    // Adwaita's dark colours, where black would read at 1.6:1.
    QTest::newRow("dark") << QColor(0x32, 0x32, 0x32) << QColor(0xee, 0xee, 0xec)
                          << QColor(0xee, 0xee, 0xec) << QColor(0xee, 0xee, 0xec);
    // A desktop whose own text colour does not read gets white.
    QTest::newRow("dark with dark text")
        << QColor(0x32, 0x32, 0x32) << QColor(0x40, 0x40, 0x40) << white << white;
}

// Whatever the desktop's colours, every text of the window reads at 4.5:1 against
// the label it stands on: in a window opened with them, and in one open when they
// change (where the test sets them on the window, as the application's loop would).
void AboutWindowTest::textsReadOnTheDesktopsColours() {
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    QFETCH(QColor, titleAndThanks);
    QFETCH(QColor, author);

    // The application palette is saved so that the end of the test can put it back.
    const QPalette before = QApplication::palette();
    QPalette desktop = before;
    desktop.setColor(QPalette::Window, window);
    desktop.setColor(QPalette::WindowText, text);
    // The lambda captures m_about by reference, so each call checks whichever window is open at
    // that moment.
    const auto check = [&](const char* when) {
        for (const char* name : {"LblTitle", "LblAuthor", "LblThanks"}) {
            const QByteArray where = QByteArray(name) + " " + when;
            const QPalette shown = label(name)->palette();
            QVERIFY2(shown.color(QPalette::Window) == window, where);
            QVERIFY2(contrastRatio(shown.color(QPalette::WindowText), window) >= 4.5, where);
            const bool isAuthor = QLatin1String(name) == QLatin1String("LblAuthor");
            QVERIFY2(shown.color(QPalette::WindowText) == (isAuthor ? author : titleAndThanks),
                     where);
        }
    };
    m_about->setPalette(desktop);
    check("after a change");
    // OK closes and deletes this window, so the next press builds a fresh one from the application
    // palette.
    QTest::mouseClick(button("CmdOK"), Qt::LeftButton);
    runDeferredDeletes();

    QApplication::setPalette(desktop);
    m_about = pressAbout();
    // The palette is restored right after the window is built, before a failed check can leave the
    // test with the desktop palette still set.
    QApplication::setPalette(before);
    QVERIFY(m_about != nullptr);
    check("when opened");
}

void AboutWindowTest::dedicationNeedsThanksFirst() {
    const QString thanks = label("LblThanks")->text();
    // Without a double click on the thanks first, a double click on the picture changes nothing.
    test::doubleClick(label("picIcon"));
    QCOMPARE(label("LblThanks")->text(), thanks);
    // A double click on the thanks alone leaves the text as it was, but it lets the next double
    // click on the picture take effect.
    test::doubleClick(label("LblThanks"));
    QCOMPARE(label("LblThanks")->text(), thanks);

    test::doubleClick(label("picIcon"));
    const QStringList lines = label("LblThanks")->text().split(QLatin1Char('\r'));
    // The dedication has six lines, the fourth of them empty.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], QStringLiteral("For you:"));
    QCOMPARE(lines[1], QString());
    QVERIFY(lines[2].startsWith(QStringLiteral("   ")));
    // Three spaces are followed by something that is not a space, so the line holds text after its
    // indent.
    QVERIFY(lines[2].size() > 3 && lines[2][3] != QLatin1Char(' '));
    QCOMPARE(lines[3], QString());
    QCOMPARE(lines[4], QStringLiteral("   Thanks a lot for your supporting"));
    QCOMPARE(lines[5], QStringLiteral("   and your company..."));

    // It stays armed: further double clicks set the same text again.
    test::doubleClick(label("picIcon"));
    QCOMPARE(label("LblThanks")->text().split(QLatin1Char('\r')), lines);
    // None of these double clicks opens a page.
    QVERIFY(m_platform->openedUrls.isEmpty());
}

void AboutWindowTest::reopeningStartsOver() {
    const QString thanks = label("LblThanks")->text();
    test::doubleClick(label("LblThanks"));
    test::doubleClick(label("picIcon"));
    // The text changed, so the window now shows the dedication.
    QVERIFY(label("LblThanks")->text() != thanks);

    QTest::mouseClick(button("CmdOK"), Qt::LeftButton);
    runDeferredDeletes();
    QVERIFY(m_about.isNull());

    m_about = pressAbout();
    QVERIFY(m_about != nullptr);
    // A fresh window shows the original thanks again.
    QCOMPARE(label("LblThanks")->text(), thanks);
    test::doubleClick(label("picIcon"));
    // The new window is not ready for the dedication: a double click on the picture alone changes
    // nothing until the thanks is double clicked.
    QCOMPARE(label("LblThanks")->text(), thanks);
}

// Creates the application object and runs each private slot as a test. The moc include below is
// needed because Q_OBJECT classes here are declared in a .cpp file.
QTEST_MAIN(AboutWindowTest)
#include "about_window_test.moc"
