// Where the two windows first appear: centred on the screen with their frames
// counted, title bar always on the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tesmoro::ui {

/// Top-left corner for a frame of `frameSize` centred in `available`. A frame larger
/// than `available` is pushed right and down so that its top-left corner, and with it
/// the title bar, stays inside; the rest hangs over the far edges.
QPoint centredFramePosition(const QSize& frameSize, const QRect& available);

/// Centres `window` on its screen now, counting the frame as far as it is known, and
/// once more when the window manager has framed it (on X11 the frame is known only
/// then). Where the platform places windows itself (Wayland) it does nothing.
void centreOnScreen(QWidget* window);

}  // namespace tesmoro::ui
