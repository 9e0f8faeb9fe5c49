/*
 * Turns the text of an offset header into milliseconds and applies that offset to tag times.
 * offsetMilliseconds reads the text, shiftedHundredths moves one time in hundredths through exact
 * milliseconds and the rounding of hundredthsOf, and shiftEntries runs each table row through it
 * and writes the parts back.
 */
#include "engine/time_offset.h"

#include <algorithm>

#include "engine/job_failure.h"
#include "engine/numbers.h"
#include "engine/time_text.h"

namespace tesmoro {

std::optional<std::int64_t> offsetMilliseconds(std::string_view text) {
    // Only the blank is trimmed, so a tab around the digits makes the whole text fail as a
    // non-digit.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Held at the largest offset: a longer run of digits means no more.
        value = std::min(kLargestOffset, value * 10 + (c - '0'));
    }
    return negative ? -value : value;
}

std::int64_t shiftedHundredths(std::int64_t hundredths, std::int64_t offsetMs) {
    // Clamping here as well keeps hundredths * 10 - offsetMs far inside 64 bits whatever offset a
    // caller passes.
    offsetMs = std::clamp(offsetMs, -kLargestOffset, kLargestOffset);
    // In milliseconds, then half up: 1178.5 hundredths become 1179.
    const std::int64_t milliseconds = hundredths * 10 - offsetMs;
    // Example: 1234 hundredths with +505 give 11835 ms, which hundredthsOf rounds up to 1184; an
    // offset larger than the time goes below zero and gives 0.
    return std::max<std::int64_t>(0, hundredthsOf({milliseconds, 1000}));
}

void shiftEntries(EntryTable& table, std::int64_t offsetMs,
                  const std::vector<RecordOrigin>& origins, const std::string& inputPath) {
    if (offsetMs == 0)
        return;
    for (std::size_t k = 1; k <= table.count; ++k) {
        const std::int64_t time =
            hundredthsFrom(table.minutes[k], table.seconds[k], table.centis[k]);
        const std::int64_t shifted = shiftedHundredths(time, offsetMs);
        const TimeParts parts = timeParts(shifted);
        const std::int64_t minutes = parts.minutes;
        // The floor at 0 keeps shifted minutes from going negative, so only the int16 upper bound
        // is checked; the line is 0 for a row without an origin.
        if (minutes > 32767) {
            throw JobFailure({.kind = FailureKind::OutOfRange,
                              .path = inputPath,
                              .line = k <= origins.size() ? origins[k - 1].line : 0,
                              .field = TagField::Minutes,
                              .value = numberText(static_cast<double>(minutes))});
        }
        table.minutes[k] = static_cast<std::int16_t>(minutes);
        table.seconds[k] = static_cast<std::int16_t>(parts.seconds);
        table.centis[k] = static_cast<std::int16_t>(parts.hundredths);
    }
}

}  // namespace tesmoro
