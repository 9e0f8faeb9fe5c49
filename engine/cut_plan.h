// Where the pieces end: a fixed length, or a list of times of the recording, both in
// whole hundredths of a second, so that no cut drifts however many pieces there are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/time_text.h"  // cutTimeText

namespace tesmoro {

/// The three length texts, read once: each part as read (the checks look at them) and
/// the length in whole hundredths.
struct SegmentLength {
    double hours = 0;
    double minutes = 0;
    double seconds = 0;
    /// (hours * 60 + minutes) * 60 + seconds is a finite number of seconds.
    bool finite = false;
    /// floor(total * 100 + 0.5); a length beyond every time a tag can hold is kept at
    /// kEndlessLength, where it acts as one piece all the same.
    std::int64_t hundredths = 0;
};

/// A length beyond every time that a tag can hold (32767 minutes and 32767 seconds),
/// a whole number of minutes so that it prints every tag as it is.
inline constexpr std::int64_t kEndlessLength = std::int64_t{6000} << 32;

/// Reads the hours, minutes and seconds texts with lenientNumber().
SegmentLength readSegmentLength(std::string_view hours, std::string_view minutes,
                                std::string_view seconds);

/// The cut plan the segment writer follows.
class CutPlan {
public:
    /// Pieces of `hundredths` each (above 0), as many as the entries need.
    static CutPlan fixedLength(std::int64_t hundredths);
    /// Pieces that end at each of `cuts` (strictly rising, above 0), and one more after
    /// the last: N cuts give N + 1 pieces, every one of them written.
    static CutPlan atTimes(std::vector<std::int64_t> cuts);

    bool isFixed() const { return m_length > 0; }
    std::int64_t length() const { return m_length; }
    const std::vector<std::int64_t>& cuts() const { return m_cuts; }

private:
    std::int64_t m_length = 0;
    std::vector<std::int64_t> m_cuts;
};

/// A time of the recording read from `[[h:]mm:]ss[.f]`, the fraction up to three digits
/// and rounded half up to hundredths ("29:41.7" gives 178170, "1:00:13.1" 361310).
struct CutTimeReading {
    std::vector<std::int64_t> times;  // hundredths, strictly rising, above 0
    std::string error;                // empty when every time read; else names the value
};

/// Reads a comma-separated list of times such as "29:41.7,1:00:13.1". Refuses a time
/// that does not read, a field after the first outside 0 to 59, a time of 0, and times
/// that do not rise.
CutTimeReading readCutTimes(std::string_view text);

}  // namespace tesmoro
