// Exact times from FFmpeg's rationals, and sums of them that never round.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>

#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// `ticks` of `timeBase` as an exact time, reduced; fails with OutOfMemory never, but
/// throws std::overflow_error when the time cannot be held in 64 bits.
ExactTime exactTime(std::int64_t ticks, AVRational timeBase);

/// `samples` at `sampleRate` samples a second.
ExactTime sampleTime(std::int64_t samples, int sampleRate);

/// a + b and a - b, exact; throw std::overflow_error past 64 bits.
ExactTime operator+(ExactTime a, ExactTime b);
ExactTime operator-(ExactTime a, ExactTime b);

/// `time` itself, when its whole hundredths fit in 64 bits, as the engine counts them;
/// throws std::overflow_error otherwise (a chapter 2^63 seconds in).
ExactTime withinHundredths(ExactTime time);

/// a before b.
bool earlier(const ExactTime& a, const ExactTime& b);

}  // namespace tesmoro::audio
