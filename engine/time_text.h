// Times in hundredths of a second: their parts, their rounding from exact times, and
// the texts the program writes them as (tags, word timings, cut times).
#pragma once

#include <cstdint>
#include <string>

namespace tesmoro {

inline constexpr std::int64_t kHundredthsPerMinute = 6000;

/// An ASCII digit, whatever the locale says.
constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

/// An exact time of `ticks` / `perSecond` seconds (samples at a sample rate, or a
/// stream's time base). Kept exact until the last rounding to hundredths.
struct ExactTime {
    std::int64_t ticks = 0;
    std::int64_t perSecond = 1;
};

/// Whole hundredths of `time`, rounded half up also below zero: 1/200 s is 1,
/// -1/200 s is 0, 1 CD frame (1/75 s) is 1, 2 frames are 3. No product overflows;
/// a time with no `perSecond` is 0.
std::int64_t hundredthsOf(ExactTime time);

/// A time in hundredths as whole minutes, seconds below 60 and hundredths (for times
/// of 0 and above).
struct TimeParts {
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    std::int64_t hundredths = 0;
};

constexpr TimeParts timeParts(std::int64_t hundredths) {
    return {hundredths / kHundredthsPerMinute, hundredths % kHundredthsPerMinute / 100,
            hundredths % 100};
}

constexpr std::int64_t hundredthsFrom(std::int64_t minutes, std::int64_t seconds,
                                      std::int64_t hundredths) {
    return minutes * kHundredthsPerMinute + seconds * 100 + hundredths;
}

/// Appends `value` with two digits at least: 5 gives "05", 123 "123", -1 "0-1".
void appendTwoDigits(std::string& text, std::int64_t value);

/// "[mm:ss.xx]", each part written on its own with two digits at least, so a part
/// out of its usual range shows as it is ("[123:04.00]").
std::string tagText(std::int64_t minutes, std::int64_t seconds, std::int64_t hundredths);

/// "<mm:ss.xx>" for a word timing of `hundredths` (0 and above); minutes from 100 on
/// in full ("<123:04.00>").
std::string wordTimingText(std::int64_t hundredths);

/// "[h:]mm:ss.xx" for a time of the recording (0 and above): "29:41.70", "1:00:13.10".
std::string cutTimeText(std::int64_t hundredths);

/// cutTimeText with a "-" in front of a time before the recording's start ("-00:01.50"),
/// which pieces' own time stamps can give.
std::string signedTimeText(std::int64_t hundredths);

}  // namespace tesmoro
