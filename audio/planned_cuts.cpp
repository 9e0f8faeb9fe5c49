/*
 * Turns planned hundredths into samples, and counts a plan's pieces, refusing cuts too near each
 * other or either end.
 */
#include "audio/planned_cuts.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace tesmoro::audio {

std::int64_t plannedSample(std::int64_t hundredths, int rate) {
    return av_rescale_rnd(hundredths, rate, 100, AV_ROUND_NEAR_INF);
}

std::optional<std::size_t> CutTimes::piecesFor(std::int64_t duration, std::size_t most) const {
    constexpr std::int64_t kMargin = 100;
    const std::int64_t end = av_rescale_q(duration, AV_TIME_BASE_Q, kHundredths);
    std::size_t pieces = 1;
    std::int64_t previous = 0;
    // A copy is walked, so this plan's own step stays where it was.
    CutTimes walk = *this;
    for (auto cut = walk.next(); cut && *cut < end + kMargin; cut = walk.next()) {
        // With end 6000 (a minute), a cut at 5950 is refused, while one at 6100 ends the walk.
        if (*cut - previous < kMargin || *cut > end - kMargin || pieces == most)
            return std::nullopt;
        previous = *cut;
        ++pieces;
        walk.pass();
    }
    return pieces;
}

}  // namespace tesmoro::audio
