#include "ui/about_window.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>

#include "ui/clickable_label.h"
#include "ui/contrast.h"
#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/pictures.h"
#include "ui/platform.h"
#include "ui/site.h"
#include "ui/window_placement.h"

namespace tesmoro::ui {

namespace {

const QChar kLineBreak = QLatin1Char('\r');
const QString kIndent = QStringLiteral("\u3000\u3000");

QString joinLines(const QStringList& lines) {
    return lines.join(kLineBreak);
}

}  // namespace

QString AboutWindow::thanksText() {
    return joinLines({QStringLiteral("特别感谢："), QString(),
                      kIndent + QStringLiteral("我的同学 宋知远"),
                      kIndent + QStringLiteral("我的老师 钟岚、邵文博"),
                      kIndent + QStringLiteral("临溪中学 初三（2）班 全体同学")});
}

QString AboutWindow::dedicationText() {
    return joinLines({QStringLiteral("For you:"), QString(), QStringLiteral("   Xiaoqing"),
                      QString(), QStringLiteral("   Thanks a lot for your supporting"),
                      QStringLiteral("   and your company...")});
}

AboutWindow::AboutWindow(Platform& platform)
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_platform(platform) {
    setObjectName(QStringLiteral("FrmAbout"));
    // The tool flag keeps the window out of the task bar but also stops its closing
    // from ending the program; once the main window is gone, it must.
    setAttribute(Qt::WA_QuitOnClose);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("关于 Tesmoro"));
    setWindowIcon(programIcon());
    setFont(defaultWindowFont());
    setFixedSize(toPixels(about_layout::kClientWidth), toPixels(about_layout::kClientHeight));

    using namespace about_layout;
    m_picIcon = new ClickableLabel(QString(), this);
    m_picIcon->setObjectName(QStringLiteral("picIcon"));
    m_picIcon->setGeometry(toPixels(kPicIcon));
    m_picIcon->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_picIcon->setLineWidth(2);
    m_picIcon->setAlignment(Qt::AlignCenter);
    m_picIcon->setPixmap(iconPicture(devicePixelRatioF()));
    m_picIcon->setAccessibleName(QStringLiteral("Tesmoro"));

    // Labels are opaque in the window's own colour.
    const auto addLabel = [this](const char* name, const QString& text, const Twips& place) {
        auto* label = new ClickableLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setGeometry(toPixels(place));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setAutoFillBackground(true);
        return label;
    };
    m_lblTitle =
        addLabel("LblTitle", QStringLiteral("Tesmoro ") + QLatin1String(kShownVersion), kLblTitle);
    m_lblAuthor = addLabel("LblAuthor", QStringLiteral("作者：Velkarn"), kLblAuthor);
    m_lblThanks = addLabel("LblThanks", thanksText(), kLblThanks);
    colourTexts();

    m_cmdReg = new QPushButton(QStringLiteral("捐助"), this);
    m_cmdReg->setObjectName(QStringLiteral("CmdReg"));
    m_cmdReg->setGeometry(toPixels(kCmdReg));
    m_cmdOK = new QPushButton(QStringLiteral("确定"), this);
    m_cmdOK->setObjectName(QStringLiteral("CmdOK"));
    m_cmdOK->setGeometry(toPixels(kCmdOK));
    // Enter presses the focused button; the donate button is the one pressed when
    // the focus is elsewhere.
    m_cmdReg->setDefault(true);
    setTabOrder(m_cmdOK, m_cmdReg);
    m_cmdOK->setFocus();

    centreOnScreen(this);

    connect(m_cmdOK, &QPushButton::clicked, this, &QWidget::close);
    connect(m_cmdReg, &QPushButton::clicked, this,
            [this] { m_platform.openUrl(donationPageUrl()); });
    connect(m_lblThanks, &ClickableLabel::doubleClicked, this, &AboutWindow::armDedication);
    connect(m_picIcon, &ClickableLabel::doubleClicked, this, &AboutWindow::showDedication);
}

// The title and the thanks are black where black reads on the window's colour, as on
// a light desktop; on a dark one they take the desktop's text colour, which the author
// line always has. A desktop whose own text colour does not read gets black or white.
void AboutWindow::colourTexts() {
    const QPalette desktop = palette();
    const QColor desktopText = desktop.color(QPalette::WindowText);
    const QColor background = desktop.color(QPalette::Window);
    for (QLabel* label : {m_lblTitle, m_lblAuthor, m_lblThanks}) {
        const QColor preferred = label == m_lblAuthor ? desktopText : QColor(Qt::black);
        QPalette own = label->palette();
        own.setColor(QPalette::WindowText, readableTextColour(preferred, background, desktopText));
        label->setPalette(own);
    }
}

// The desktop may change its colours while the window is open.
void AboutWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        colourTexts();
}

std::pair<QColor, QColor> AboutWindow::separatorColours(const QPalette& palette) {
    return {palette.color(QPalette::Active, QPalette::Dark),
            palette.color(QPalette::Active, QPalette::Light)};
}

// An engraved separator above the buttons: a shadow line with a light one below it, in
// the theme's colours.
void AboutWindow::paintEvent(QPaintEvent*) {
    using namespace about_layout;
    // The picture follows the window to a screen of another scale.
    const qreal ratio = devicePixelRatioF();
    if (m_picIcon->pixmap().devicePixelRatio() != ratio)
        m_picIcon->setPixmap(iconPicture(ratio));
    QPainter painter(this);
    const int y = toPixels(kLineTop);
    const auto [shadow, light] = separatorColours(palette());
    painter.fillRect(
        QRect(QPoint(toPixels(kWhiteLineLeft), y), QPoint(toPixels(kLineRight), y + 1)), light);
    painter.fillRect(QRect(QPoint(toPixels(kGreyLineLeft), y), QPoint(toPixels(kLineRight), y)),
                     shadow);
}

void AboutWindow::armDedication() {
    m_dedicationArmed = -1;
}

void AboutWindow::showDedication() {
    if (m_dedicationArmed == -1)
        m_lblThanks->setText(dedicationText());
}

}  // namespace tesmoro::ui
