// The pictures compiled into the program: the main window's background, the About
// window's picture, the window icon and the messages' signs, each for the screen's scale.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace tesmoro::ui {

/// Sizes in pixels in which the window icon comes.
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

/// The 400 x 404 landscape drawn behind the main window's controls, for a screen of
/// `ratio` device pixels to a logical one: at 1 the picture kept in assets/, pixel for
/// pixel; above 1 the one rendered at twice the size, scaled to the ratio.
QPixmap backgroundPicture(qreal ratio = 1);
/// The 32 x 32 sheet of paper with a musical note, for `ratio` as above: at 1 the
/// picture kept in assets/, above 1 the next larger rendered icon, scaled to the ratio.
QPixmap iconPicture(qreal ratio = 1);
/// The window icon in every size of kIconSizes.
QIcon programIcon();

/// The 32 x 32 sign beside a message (a warning triangle, or an information disc),
/// drawn for `ratio` from the rendering that needs no enlarging up to scale 2.
QPixmap messageSign(bool warning, qreal ratio = 1);

}  // namespace tesmoro::ui
