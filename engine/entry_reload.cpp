#include "engine/entry_reload.h"

#include <cstdint>
#include <optional>

#include "engine/line_stream.h"
#include "engine/numbers.h"

namespace tesmoro {

void reloadEntries(ByteSource& scratch, const std::vector<RecordOrigin>& origins, EntryTable& table,
                   const std::string& inputPath, const std::string& scratchPath) {
    LineStream lines(scratch);
    const FailureFacts endedEarly{.kind = FailureKind::ReadScratch, .path = scratchPath};
    std::string field;
    table.count = 0;
    for (std::size_t k = 1; k <= origins.size(); ++k) {
        const RecordOrigin& origin = origins[k - 1];
        const auto fail = [&](FailureKind kind, TagField which) {
            throw JobFailure({.kind = kind,
                              .path = inputPath,
                              .line = origin.line,
                              .field = which,
                              .value = field});
        };
        // The minutes go through the lenient reading first: "0a" gives 0, " 65 " 65.
        lines.readLine(field, endedEarly);
        const std::optional<std::int16_t> minutes = strictInteger(lenientNumber(field));
        if (!minutes)
            fail(FailureKind::OutOfRange, TagField::Minutes);
        table.minutes[k] = *minutes;
        for (const auto& [column, which] : {std::pair{&table.seconds, TagField::Seconds},
                                            std::pair{&table.centis, TagField::Hundredths}}) {
            lines.readLine(field, endedEarly);
            const std::optional<std::int16_t> value = strictInteger(field);
            if (!value)
                fail(isPlainNumber(field) ? FailureKind::OutOfRange : FailureKind::NotANumber,
                     which);
            (*column)[k] = *value;
        }
        // Records of one input line follow each other and carry the same text: the
        // first one keeps it, the others pass over their copy.
        if (k > 1 && origins[k - 2].line == origin.line) {
            lines.skipLine(endedEarly);
            table.texts[k] = table.texts[k - 1];
        } else {
            std::string text;
            text.reserve(origin.textLength);
            lines.readLine(text, endedEarly);
            table.texts[k] = SharedText(std::move(text));
        }
        table.count = k;
    }
}

}  // namespace tesmoro
