// The "[offset:±ms]" header that players apply to every time of a file, read from its
// line and applied to times in hundredths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/entry_table.h"
#include "engine/scratch_record.h"

namespace tesmoro {

/// Offsets beyond this many milliseconds (about 31 years) are held at it: every time a
/// file can hold is shifted past zero or past the largest minute by far less.
inline constexpr std::int64_t kLargestOffset = 1'000'000'000'000;

/// The milliseconds of an offset header's text (what stands between "[offset:" and the
/// closing "]"): an optional sign and decimal digits, blanks around them allowed ("+500",
/// " -200 ", "0"). Empty for any other text ("1.5", "abc", "", "+").
std::optional<std::int64_t> offsetMilliseconds(std::string_view text);

/// `hundredths` shifted by an offset the way players apply it: the time minus
/// `offsetMs`, rounded half up to hundredths, and 0 when that would go below zero.
/// A positive offset shows lyrics earlier: 12.34 s with +500 gives 11.84 s, with +505
/// 11.84 s too (11.835 rounded up), with +506 11.83 s, with -5 12.35 s (12.345 up).
std::int64_t shiftedHundredths(std::int64_t hundredths, std::int64_t offsetMs);

/// Shifts rows 1..table.count by `offsetMs` (shiftedHundredths of minutes × 6000 +
/// seconds × 100 + hundredths), each written back as whole minutes, seconds below 60
/// and hundredths. An offset of 0 changes nothing. `origins` holds each row's input
/// line (rows still in input order, as the reload leaves them). Throws JobFailure
/// OutOfRange (Minutes, the shifted minutes as `value`, naming `inputPath` and the row's
/// line) when the shifted minutes pass 32767; the rows before it are shifted.
void shiftEntries(EntryTable& table, std::int64_t offsetMs,
                  const std::vector<RecordOrigin>& origins, const std::string& inputPath);

}  // namespace tesmoro
