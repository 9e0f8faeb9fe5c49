/*
 * Centres a window by its framed size, then leaves a one-shot event filter that centres it again
 * once the window manager gives it a frame different from the one first measured. Both placements
 * use centredFramePosition(), which keeps the corner inside the available area.
 */
#include "ui/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace tesmoro::ui {

namespace {

// The frame around the client area; nothing before the window manager has framed it.
QMargins frameMargins(const QWidget* window) {
    // Each margin is the gap between frame and client rectangles; all four are zero before
    // framing.
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

void placeCentred(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr)
        return;
    // For example, 800x600 with margins 1,30,1,1 grows to 802x631.
    const QSize frame = window->size().grownBy(frameMargins(window));
    window->move(centredFramePosition(frame, screen->availableGeometry()));
}

// Re-centres its window once, the first time the window shows a frame that it did
// not have when it was placed.
class FramedRecentre : public QObject {
public:
    explicit FramedRecentre(QWidget* window) : QObject(window), m_window(window) {
        // The margins counted at placement, so a later change can be told apart.
        m_placedWith = frameMargins(window);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window &&
            (event->type() == QEvent::Move || event->type() == QEvent::Show ||
             event->type() == QEvent::UpdateRequest)) {
            const QMargins now = frameMargins(m_window);
            // Null margins mean no frame yet; unchanged margins were already counted, so the
            // filter keeps waiting.
            if (!now.isNull() && now != m_placedWith) {
                // Removing itself and deleting later makes the re-centre happen only once;
                // otherwise the window, as parent, deletes it.
                m_window->removeEventFilter(this);
                placeCentred(m_window);
                deleteLater();
            }
        }
        // The event is passed on unchanged.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    QMargins m_placedWith;
};

}  // namespace

QPoint centredFramePosition(const QSize& frameSize, const QRect& available) {
    const int x = available.left() + (available.width() - frameSize.width()) / 2;
    const int y = available.top() + (available.height() - frameSize.height()) / 2;
    // With available 0,0 1920x1040 and frame 2000x500, x comes to -40 and is clamped to 0, while y
    // is 270.
    return {std::max(available.left(), x), std::max(available.top(), y)};
}

void centreOnScreen(QWidget* window) {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    placeCentred(window);
    // The window becomes the filter's parent and owner.
    new FramedRecentre(window);
}

}  // namespace tesmoro::ui
