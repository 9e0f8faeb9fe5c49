/*
 * Computes the WCAG 2 contrast ratio from each colour's relative luminance. Each sRGB channel is
 * made linear and the three are weighted into one lightness; the lighter lightness plus 0.05 is
 * then divided by the darker plus 0.05.
 */
#include "ui/contrast.h"

#include <algorithm>
#include <cmath>

namespace tesmoro::ui {

namespace {

// A channel of sRGB, 0 to 1, made linear.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableTextColour(const QColor& preferred, const QColor& background,
                          const QColor& fallback) {
    if (contrastRatio(preferred, background) >= kReadableContrast)
        return preferred;
    if (contrastRatio(fallback, background) >= kReadableContrast)
        return fallback;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // When neither given colour reaches the threshold, the choice rests on ratio alone and a tie
    // goes to black.
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

}  // namespace tesmoro::ui
