// The windows' fonts: the faces the layout was drawn with, and the Chinese faces a
// Linux desktop has in their place.
#pragma once

#include <QFont>
#include <QStringList>

namespace tesmoro::ui {

enum class FontFace {
    Song,   // "宋体": the main window's labels, interval boxes and big buttons
    Xihei,  // "华文细黑": the main window's title
    Plain,  // every control that names no font: a Chinese sans whose Latin letters are
            // as narrow as a song face's half-width ones (about 6 px at 9 points)
};

/// A font asking for `face` first and then for installed Chinese faces of the same kind.
QFont windowFont(FontFace face, qreal points, bool bold = false);

/// Font of every control that names none: the plain face at 9 points.
QFont defaultWindowFont();

/// The installed faces that may stand for `face`, best first; the name the layout was
/// drawn with is not among them.
QStringList standInFaces(FontFace face);

/// Lets every request for "宋体" or "华文细黑" fall back to an installed Chinese serif or
/// light sans face. Called once by the program before any window is made.
void registerFontSubstitutions();

}  // namespace tesmoro::ui
