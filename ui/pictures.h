// The pictures compiled into the program: the main window's background and the icon.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace tesmoro::ui {

/// The 400 x 404 landscape drawn unscaled behind the main window's controls.
QPixmap backgroundPicture();
/// The 32 x 32 sheet of paper with a musical note.
QPixmap iconPicture();
/// The same picture as a window icon.
QIcon programIcon();

}  // namespace tesmoro::ui
