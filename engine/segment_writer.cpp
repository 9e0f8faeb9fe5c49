#include "engine/segment_writer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include "engine/line_stream.h"
#include "engine/text_file.h"

namespace tesmoro {

namespace {

constexpr std::int32_t kLastFileNumber = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kMinute = 6000;  // hundredths

// Two digits at least: 5 gives "05", 12 gives "12", -1 gives "0-1".
void appendPadded(std::string& line, std::int64_t value) {
    if (value < 10)
        line += '0';
    line += std::to_string(value);
}

// "[" mm ":" ss "." xx "]", each part padded on its own as the parts come.
std::string tagText(std::int64_t minutes, std::int64_t seconds, std::int64_t centis) {
    std::string tag;
    tag.reserve(16);
    tag += '[';
    appendPadded(tag, minutes);
    tag += ':';
    appendPadded(tag, seconds);
    tag += '.';
    appendPadded(tag, centis);
    tag += ']';
    return tag;
}

// A distance in hundredths as a tag; a distance below 0 (an entry that the table's
// order put after a later one) is the piece's very start.
std::string tagOfDistance(std::int64_t hundredths) {
    if (hundredths < 0)
        hundredths = 0;
    return tagText(hundredths / kMinute, hundredths % kMinute / 100, hundredths % 100);
}

// The pieces in turn: creates each file, writes its lines, records it once closed.
class PieceFiles {
public:
    PieceFiles(const SegmentTarget& target, std::vector<WrittenPiece>& written,
               const KeepGoing& keepGoing, std::size_t entries)
        : m_target(target),
          m_written(written),
          m_keepGoing(keepGoing),
          m_entries(entries),
          m_number(target.firstNumber) {
        checkKeepGoing();
        open();
    }

    void writeEntry(std::string_view tag, std::string_view text) {
        writeOutputLine(tag, text);
        ++m_lines;
        // Asking costs a call through the front; a few hundred lines take no time.
        if (++m_entriesWritten % 256 == 0)
            checkKeepGoing();
    }

    void next() {
        close();
        checkKeepGoing();
        if (m_number == kLastFileNumber) {
            const std::string following = m_target.folder + m_target.prefix + "32768.lrc";
            throw JobFailure(
                {.kind = FailureKind::TooManyFiles, .path = pathFromUtf8(following).string()});
        }
        ++m_number;
        open();
    }

    void close() {
        m_file->close();
        m_file.reset();
        m_written.push_back({m_number, m_path, m_lines});
    }

private:
    // A stop leaves the finished pieces and takes away the one under way.
    void checkKeepGoing() {
        if (!m_keepGoing)
            return;
        const double done =
            m_entries == 0 ? 0
                           : static_cast<double>(m_entriesWritten) / static_cast<double>(m_entries);
        if (m_keepGoing(done))
            return;
        if (m_file) {
            m_file.reset();
            std::error_code error;
            std::filesystem::remove(m_path, error);
        }
        throw JobFailure({.kind = FailureKind::Cancelled, .count = m_written.size()});
    }

    void open() {
        m_path = outputPath(m_target, m_number);
        m_lines = 0;
        // Creating a file truncates it: never let that happen to an input, nor to a
        // scratch file, whose records would be lost with it.
        std::error_code error;
        for (const auto& input : m_target.inputs) {
            if (std::filesystem::equivalent(m_path, input, error))
                throw JobFailure({.kind = FailureKind::OutputIsInput, .path = m_path.string()});
        }
        for (const auto& scratch : m_target.scratch) {
            if (std::filesystem::equivalent(m_path, scratch, error)) {
                throw JobFailure({.kind = FailureKind::OutputIsScratch, .path = m_path.string()});
            }
        }
        m_file = std::make_unique<TextFileWriter>(m_path);
        m_file->writeRaw(byteOrderMark(m_target.encoding));
    }

    // One output line: the tag, the text, CR LF. A UTF-16 output gets each piece
    // converted from the engine's UTF-8 a slice at a time, so a long text is never held
    // twice.
    void writeOutputLine(std::string_view tag, std::string_view text) {
        const TextEncoding encoding = m_target.encoding;
        if (encoding != TextEncoding::Utf16Le && encoding != TextEncoding::Utf16Be) {
            m_file->writeRaw(tag);
            m_file->writeLine(text);
            return;
        }
        constexpr std::size_t kSlice = 16 * 1024;
        std::string units;
        for (std::string_view rest : {tag, text, kLineEnd}) {
            while (!rest.empty()) {
                // A slice ends before a character's continuation bytes (10xxxxxx).
                std::size_t length = std::min(rest.size(), kSlice);
                while (length < rest.size() && length > 0 &&
                       (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80) {
                    --length;
                }
                if (length == 0)
                    length = std::min(rest.size(), kSlice);
                units.clear();
                appendUtf16(units, rest.substr(0, length), encoding);
                m_file->writeRaw(units);
                rest.remove_prefix(length);
            }
        }
    }

    const SegmentTarget& m_target;
    std::vector<WrittenPiece>& m_written;
    const KeepGoing& m_keepGoing;
    std::size_t m_entries;
    std::size_t m_entriesWritten = 0;
    std::int32_t m_number;
    std::filesystem::path m_path;
    std::size_t m_lines = 0;
    std::unique_ptr<TextFileWriter> m_file;
};

// A fixed length kept as a (minutes, hundredths) pair, so that every limit is exact:
// an entry is inside while its minute is below the limit's, or equal and its whole
// seconds not past the limit's; the entry's hundredths take no part.
void writeFixedLength(const EntryTable& table, std::int64_t length, PieceFiles& pieces) {
    const std::int64_t lengthMinutes = length / kMinute;
    const std::int64_t lengthSeconds = length % kMinute;  // hundredths below a minute
    // A whole number of seconds writes the parts of each tag as they come, the entry's
    // hundredths unchanged; else seconds and hundredths are worked out together.
    const bool wholeSeconds = lengthSeconds % 100 == 0;
    std::int64_t limitMinutes = lengthMinutes;
    std::int64_t limitSeconds = lengthSeconds;

    for (std::size_t k = 1; k <= table.count;) {
        std::int64_t m = table.minutes[k];
        const std::int64_t s = table.seconds[k];
        const std::int64_t c = table.centis[k];
        if (m < limitMinutes || (m == limitMinutes && s * 100 <= limitSeconds)) {
            // Relative seconds are carried into the minutes by one step at most.
            std::int64_t relative = wholeSeconds ? (s * 100 - limitSeconds + lengthSeconds)
                                                 : (s * 100 + c - limitSeconds + lengthSeconds);
            if (relative < 0) {
                relative += kMinute;
                m -= 1;
            } else if (relative >= kMinute) {
                relative -= kMinute;
                m += 1;
            }
            const std::int64_t relativeMinutes = m - limitMinutes + lengthMinutes;
            const std::string tag = wholeSeconds
                                        ? tagText(relativeMinutes, relative / 100, c)
                                        : tagText(relativeMinutes, relative / 100, relative % 100);
            pieces.writeEntry(tag, table.texts[k]);
            ++k;
            continue;
        }
        // Beyond the limit: the next file, and the same entry again against the next
        // limit. A skipped piece leaves an empty file.
        pieces.next();
        limitSeconds += lengthSeconds;
        // Exactly a minute stays as it is; only more is folded into the minutes.
        if (limitSeconds > kMinute) {
            limitSeconds -= kMinute;
            limitMinutes += 1;
        }
        limitMinutes += lengthMinutes;
    }
}

// Piece k holds the entries from cut k-1 up to, not including, cut k; the last piece
// everything after the last cut. Every piece is written, empty ones too.
void writeAtTimes(const EntryTable& table, const std::vector<std::int64_t>& cuts,
                  PieceFiles& pieces) {
    std::size_t piece = 0;  // index of the current piece; it ends at cuts[piece]
    std::int64_t start = 0;
    for (std::size_t k = 1; k <= table.count; ++k) {
        const std::int64_t time = std::int64_t{table.minutes[k]} * kMinute +
                                  std::int64_t{table.seconds[k]} * 100 + table.centis[k];
        while (piece < cuts.size() && time >= cuts[piece]) {
            start = cuts[piece++];
            pieces.next();
        }
        pieces.writeEntry(tagOfDistance(time - start), table.texts[k]);
    }
    while (piece++ < cuts.size())
        pieces.next();
}

}  // namespace

std::filesystem::path outputPath(const SegmentTarget& target, std::int32_t n) {
    return pathFromUtf8(target.folder + target.prefix + std::to_string(n) + ".lrc");
}

void writeSegments(const EntryTable& table, const CutPlan& plan, const SegmentTarget& target,
                   std::vector<WrittenPiece>& written, const KeepGoing& keepGoing) {
    PieceFiles pieces(target, written, keepGoing, table.count);
    if (plan.isFixed()) {
        writeFixedLength(table, plan.length(), pieces);
    } else {
        writeAtTimes(table, plan.cuts(), pieces);
    }
    pieces.close();
}

}  // namespace tesmoro
