#include "ui/input_blocker.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace tesmoro::ui {

namespace {

// What a person does to a window with the mouse, the keyboard or a drag. Painting,
// moving, activation and closing are left alone.
bool isInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

}  // namespace

// A window-modal dialog would block the input too, but the window system then holds
// back the window's close as well; this filter holds back only the input.
InputBlocker::InputBlocker(QWidget& window) : m_window(window) {
    qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker() {
    qApp->removeEventFilter(this);
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event) {
    if (!isInput(event->type()) || !watched->isWidgetType())
        return false;
    return static_cast<QWidget*>(watched)->window() == &m_window;
}

}  // namespace tesmoro::ui
