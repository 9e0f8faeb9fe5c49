#include "ui/clickable_label.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <cmath>

namespace tesmoro::ui {

// Qt makes and keeps a label's accessible interface at its first text change, so the
// text is set only once the target is known: the interface made then is a link's.
ClickableLabel::ClickableLabel(const QString& text, QWidget* parent, const QUrl& linkTarget)
    : QLabel(parent), m_linkTarget(linkTarget) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

namespace {

int textWidth(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// Below this a text is no longer read, only guessed at.
constexpr qreal kSmallestPoints = 6;

}  // namespace

void ClickableLabel::fitTextGrowingLeft(int leftLimit) {
    const int frame = width() - contentsRect().width() + 2 * margin();
    const int needed = textWidth(font(), text()) + frame;
    if (needed <= width())
        return;
    const int right = x() + width();
    const int left = std::max(leftLimit, std::min(x(), right - needed));
    setGeometry(left, y(), right - left, height());

    QFont smaller = font();
    while (textWidth(smaller, text()) + frame > width() && smaller.pointSizeF() > kSmallestPoints) {
        smaller.setPointSizeF(smaller.pointSizeF() - 0.25);
    }
    setFont(smaller);
}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

// A click is a left press and release both inside the label, like a button's.
void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

// The second press of a double click is not a new click: a double click on a link
// opens its page once, not twice.
void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    m_pressed = false;
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

// Texts keep their lines apart with a lone carriage return ("特别感谢：\r\r…"), which
// Qt would draw as a blank; here each starts a new line. When the lines at the font's
// own spacing would run past the bottom, they move closer, so the last one still shows.
void ClickableLabel::paintEvent(QPaintEvent* event) {
    if (!text().contains(QLatin1Char('\r'))) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QStringList lines = text().split(QLatin1Char('\r'));
    const int inset = margin();
    const QRect area = contentsRect().adjusted(inset, inset, -inset, -inset);
    const int height = fontMetrics().height();
    const qreal gaps = std::max<qreal>(1, static_cast<qreal>(lines.size() - 1));
    const qreal step = std::min<qreal>(fontMetrics().lineSpacing(),
                                       std::max<qreal>(1, (area.height() - height) / gaps));
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect lineArea(area.left(), area.top() + qRound(static_cast<qreal>(i) * step),
                             area.width(), height);
        style()->drawItemText(&painter, lineArea, flags, palette(), isEnabled(), lines[i],
                              foregroundRole());
    }
}

}  // namespace tesmoro::ui
