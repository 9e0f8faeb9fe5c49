/*
 * Sends a left double click, with no modifiers, to the centre of a widget through its top-level
 * window's native window.
 */
#include "tests/ui/window_input.h"

#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace tesmoro::ui::test {

void doubleClick(QWidget* widget) {
    QWidget* window = widget->window();
    // The point is mapped into the top-level window's coordinates because the click is delivered
    // to that window, not to the widget.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       widget->mapTo(window, widget->rect().center()));
}

}  // namespace tesmoro::ui::test
