// Where the pieces end: a fixed length, or a list of times of the recording, both in
// whole hundredths of a second, so that no cut drifts however many pieces there are.
#pragma once

#include <cstddef>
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

/// What is wrong with a list of cut times, as facts each front words in its own way.
struct CutTimeFault {
    enum class Kind {
        None,
        Unread,         // `item` does not read as [[h:]mm:]ss[.f] (an empty item included)
        FieldBeyond59,  // a field of `item` after the first is beyond 59
        Zero,           // `item` is 0: a cut there makes no piece
        NotLater,       // `item` is not later than the time before it (`previous`)
    };
    Kind kind = Kind::None;
    std::string item = {};      // the time at fault as typed; empty for a missing one
    std::size_t position = 0;   // 1-based place of that time in the list
    std::int64_t previous = 0;  // NotLater: the time before it, in hundredths
};

/// A time of the recording read from `[[h:]mm:]ss[.f]`, the fraction up to three digits
/// and rounded half up to hundredths ("29:41.7" gives 178170, "1:00:13.1" 361310).
struct CutTimeReading {
    std::vector<std::int64_t> times;  // hundredths, strictly rising, above 0
    CutTimeFault fault;               // Kind::None when every time read; `times` empty else
    bool ok() const { return fault.kind == CutTimeFault::Kind::None; }
};

/// Reads a list of times such as "29:41.7,1:00:13.1". Times are separated by a comma
/// (",", the full-width "，" or "、") or by spaces and line ends alone; a run of spaces
/// and line ends counts as one ("1:00  2:00\n3:00" is three times), and spaces around a
/// comma belong to it. A comma with no time before or after it ("1:00,,2:00", "1:00,")
/// leaves an empty time, which does not read. Refuses a time that does not read, a
/// field after the first outside 0 to 59, a time of 0, and times that do not rise.
CutTimeReading readCutTimes(std::string_view text);

}  // namespace tesmoro
