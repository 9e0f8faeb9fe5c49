#include "ui/clickable_label.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace tesmoro::ui {

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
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
// Qt would draw as a blank; drawn with line feeds instead, each starts a new line.
void ClickableLabel::paintEvent(QPaintEvent* event) {
    if (!text().contains(QLatin1Char('\r'))) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QString lines = text();
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const int inset = margin();
    style()->drawItemText(&painter, contentsRect().adjusted(inset, inset, -inset, -inset),
                          int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), lines, foregroundRole());
}

}  // namespace tesmoro::ui
