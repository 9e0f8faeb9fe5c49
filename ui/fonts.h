// The windows' fonts: the faces the layout was drawn with, and the Chinese faces a
// Linux desktop has in their place.
#pragma once

#include <QFont>

namespace tesmoro::ui {

enum class FontFace {
    Song,   // "宋体": the labels, the interval boxes, the big buttons, and every default
    Xihei,  // "华文细黑": the main window's title
};

/// A font asking for `face` first and then for installed Chinese faces of the same kind.
QFont windowFont(FontFace face, qreal points, bool bold = false);

/// Font of every control that names none: the song face at 9 points.
QFont defaultWindowFont();

/// Lets every request for "宋体" or "华文细黑" fall back to an installed Chinese serif or
/// light sans face. Called once by the program before any window is made.
void registerFontSubstitutions();

}  // namespace tesmoro::ui
