/*
 * Exact rational times: every result is reduced to lowest terms with a positive denominator.
 * Products of two 64-bit values are formed in 128 bits, so nothing overflows before reduction, and
 * a result that still exceeds 64 bits throws std::overflow_error.
 */
#include "audio/exact_time.h"

#include <limits>
#include <numeric>
#include <stdexcept>

namespace tesmoro::audio {

namespace {

// Products of two 64-bit numbers, before they are reduced.
__extension__ typedef __int128 Wide;

Wide absolute(Wide value) {
    return value < 0 ? -value : value;
}

Wide commonDivisor(Wide a, Wide b) {
    a = absolute(a);
    b = absolute(b);
    while (b != 0) {
        const Wide rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

bool fits(Wide value) {
    return value >= std::numeric_limits<std::int64_t>::min() &&
           value <= std::numeric_limits<std::int64_t>::max();
}

// ticks / perSecond in lowest terms, with a positive denominator.
ExactTime reduced(Wide ticks, Wide perSecond) {
    if (perSecond == 0)
        throw std::overflow_error("a time with no unit");
    if (perSecond < 0) {
        ticks = -ticks;
        perSecond = -perSecond;
    }
    const Wide divisor = commonDivisor(ticks, perSecond);
    // Skipping a divisor of one saves two 128-bit divisions; zero cannot reach here, since
    // perSecond is already nonzero.
    if (divisor > 1) {
        ticks /= divisor;
        perSecond /= divisor;
    }
    if (!fits(ticks) || !fits(perSecond))
        throw std::overflow_error("a time beyond 64 bits");
    return {static_cast<std::int64_t>(ticks), static_cast<std::int64_t>(perSecond)};
}

}  // namespace

ExactTime exactTime(std::int64_t ticks, AVRational timeBase) {
    return reduced(Wide{ticks} * timeBase.num, timeBase.den);
}

ExactTime sampleTime(std::int64_t samples, int sampleRate) {
    return reduced(samples, sampleRate);
}

ExactTime operator+(ExactTime a, ExactTime b) {
    const Wide divisor = commonDivisor(a.perSecond, b.perSecond);
    // The least common multiple, divided before multiplying: 1/44100 and 1/48000 share 300, giving
    // 7056000 per second.
    const Wide common = Wide{a.perSecond} / divisor * b.perSecond;
    return reduced(Wide{a.ticks} * (common / a.perSecond) + Wide{b.ticks} * (common / b.perSecond),
                   common);
}

ExactTime operator-(ExactTime a, ExactTime b) {
    return a + ExactTime{-b.ticks, b.perSecond};
}

ExactTime withinHundredths(ExactTime time) {
    // Rounding moves a time by under a hundredth: a margin of one keeps it in range.
    const Wide hundredths = Wide{time.ticks} * 100 / time.perSecond;
    // The division truncates toward zero, so the margin is taken away from zero.
    if (!fits(hundredths + (hundredths < 0 ? -1 : 1)))
        throw std::overflow_error("a time beyond 64 bits");
    return time;
}

bool earlier(const ExactTime& a, const ExactTime& b) {
    // Cross-multiplying keeps the order only because reduced times have positive denominators.
    return Wide{a.ticks} * b.perSecond < Wide{b.ticks} * a.perSecond;
}

}  // namespace tesmoro::audio
