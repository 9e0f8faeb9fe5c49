// Whether a text reads against what is behind it: the contrast ratio of two colours
// (as WCAG 2 defines it) and the choice of a text colour that reaches enough of it.
#pragma once

#include <QColor>

namespace tesmoro::ui {

/// Least contrast ratio at which body text reads (WCAG 2, level AA).
inline constexpr double kReadableContrast = 4.5;

/// The contrast ratio of `a` and `b`, from 1 (the same lightness) to 21 (black and
/// white); the order does not matter and alpha is ignored.
double contrastRatio(const QColor& a, const QColor& b);

/// `preferred` when it reads on `background`; else `fallback` when that does; else
/// black or white, whichever reads better.
QColor readableTextColour(const QColor& preferred, const QColor& background,
                          const QColor& fallback);

}  // namespace tesmoro::ui
