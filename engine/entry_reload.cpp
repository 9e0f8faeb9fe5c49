/*
 * Rebuilds the entry table from scratch records, one record per origin and in the order of
 * origins. Each record's times are read, checked and stored in row k. Its text is then read, or,
 * when the record comes from the same input line as the one before, skipped and shared with the
 * row above. Failures name the origin's input line, so a bad field is reported against the input
 * rather than the scratch file.
 */
#include "engine/entry_reload.h"

#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

#include "engine/numbers.h"

namespace tesmoro {

void reloadEntries(ByteSource& scratch, const std::vector<RecordOrigin>& origins, EntryTable& table,
                   const std::string& inputPath, const std::string& scratchPath) {
    RecordReader records(scratch, scratchPath);
    // count starts at 0 and rises only as rows are finished, so after a throw it counts just the
    // rows fully loaded.
    table.count = 0;
    // Rows start at 1 because slot 0 is never used; origins[k - 1] goes with the k-th record read.
    for (std::size_t k = 1; k <= origins.size(); ++k) {
        const RecordOrigin& origin = origins[k - 1];
        const RecordTimes& times = records.readTimes();
        // fail always throws, so the lines after each check never touch an empty optional.
        const auto fail = [&](FailureKind kind, TagField which, const std::string& field) {
            throw JobFailure({.kind = kind,
                              .path = inputPath,
                              .line = origin.line,
                              .field = which,
                              .value = field});
        };
        // The minutes go through the lenient reading first: "0a" gives 0, " 65 " 65.
        const std::optional<std::int16_t> minutes = strictInteger(lenientNumber(times.minutes));
        if (!minutes)
            fail(FailureKind::OutOfRange, TagField::Minutes, times.minutes);
        table.minutes[k] = *minutes;
        // Seconds and hundredths share one strict reading: a field that isPlainNumber accepts but
        // that gives no int16 is OutOfRange, and anything else is NotANumber.
        for (const auto& [column, which, field] :
             {std::tuple{&table.seconds, TagField::Seconds, &times.seconds},
              std::tuple{&table.centis, TagField::Hundredths, &times.hundredths}}) {
            const std::optional<std::int16_t> value = strictInteger(*field);
            if (!value)
                fail(isPlainNumber(*field) ? FailureKind::OutOfRange : FailureKind::NotANumber,
                     which, *field);
            (*column)[k] = *value;
        }
        // Records of one input line follow each other and carry the same text: the
        // first one keeps it, the others pass over their copy.
        if (k > 1 && origins[k - 2].line == origin.line) {
            records.skipText();
            // The row takes the handle of the row above, so both hold the same stored text, not a
            // copy.
            table.texts[k] = table.texts[k - 1];
        } else {
            std::string text;
            // Reserved ahead from the origin's recorded length, so the text is not grown piece by
            // piece.
            text.reserve(origin.textLength);
            records.readText(text);
            table.texts[k] = SharedText(std::move(text));
        }
        table.count = k;
    }
}

}  // namespace tesmoro
