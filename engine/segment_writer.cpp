#include "engine/segment_writer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include "engine/piece_line_writer.h"
#include "engine/text_file.h"
#include "engine/time_text.h"

namespace tesmoro {

namespace {

constexpr std::int32_t kLastFileNumber = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kMinute = kHundredthsPerMinute;

// A distance in hundredths as a tag; a distance below 0 (an entry that the table's
// order put after a later one) is the piece's very start.
std::string tagOfDistance(std::int64_t hundredths) {
    if (hundredths < 0)
        hundredths = 0;
    const TimeParts parts = timeParts(hundredths);
    return tagText(parts.minutes, parts.seconds, parts.hundredths);
}

// The tag of the carried line, and of an entry that makes the carried line needless.
constexpr std::string_view kPieceStartTag = "[00:00.00]";

// The pieces in turn: creates each file, writes its lines, records it once closed.
class PieceFiles {
public:
    PieceFiles(const SegmentTarget& target, std::vector<WrittenPiece>& written,
               const KeepGoing& keepGoing, std::size_t entries)
        : m_target(target),
          m_written(written),
          m_keepGoing(keepGoing),
          m_entries(entries),
          m_number(target.firstNumber),
          m_encoder(target.encoding, target.extras.encoding, target.extras.inputPath) {
        for (const auto& input : target.inputs)
            m_inputs.add(input);
        for (const auto& scratch : target.scratch)
            m_scratch.add(scratch);
        checkKeepGoing();
        open();
    }

    /// One entry of the current piece, its text's word timings counted from the piece.
    void writeEntry(std::string_view tag, const SharedText& text) {
        if (m_carryDue) {
            m_carryDue = false;
            // A piece whose first entry already shows at its start needs no repeat.
            if (tag != kPieceStartTag)
                m_piece->writeEntry(kPieceStartTag, m_lastText, m_start);
        }
        m_piece->writeEntry(tag, text, m_start);
        m_lastText = text;
        m_hasLast = true;
        // Asking costs a call through the front; a few hundred lines take no time.
        if (++m_entriesWritten % 256 == 0)
            checkKeepGoing();
    }

    /// Closes the current piece and opens the next, which starts `start` hundredths into
    /// the recording.
    void next(std::int64_t start) {
        close();
        checkKeepGoing();
        if (m_number == kLastFileNumber) {
            const std::string following = m_target.folder + m_target.prefix + "32768.lrc";
            throw JobFailure(
                {.kind = FailureKind::TooManyFiles, .path = pathFromUtf8(following).string()});
        }
        ++m_number;
        m_start = start;
        open();
        m_carryDue = m_target.extras.carryLine && m_hasLast;
    }

    void close() {
        // An empty piece shows the carried line all the same.
        if (m_carryDue) {
            m_carryDue = false;
            m_piece->writeEntry(kPieceStartTag, m_lastText, m_start);
        }
        const std::size_t lines = m_piece->lines();
        m_piece.reset();
        m_file->close();
        m_file.reset();
        m_written.push_back({m_number, m_path, lines});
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
            m_piece.reset();
            m_file.reset();
            std::error_code error;
            std::filesystem::remove(m_path, error);
        }
        throw JobFailure({.kind = FailureKind::Cancelled, .count = m_written.size()});
    }

    void open() {
        m_path = outputPath(m_target, m_number);
        // Creating a file truncates it: never let that happen to an input, nor to a
        // scratch file, whose records would be lost with it, nor to a file of the run.
        if (m_inputs.holds(m_path))
            throw JobFailure({.kind = FailureKind::OutputIsInput, .path = m_path.string()});
        if (m_scratch.holds(m_path))
            throw JobFailure({.kind = FailureKind::OutputIsScratch, .path = m_path.string()});
        if (m_target.written != nullptr && m_target.written->holds(m_path)) {
            throw JobFailure({.kind = FailureKind::OutputWrittenBefore, .path = m_path.string()});
        }
        m_piece.reset();
        m_file = std::make_unique<TextFileWriter>(m_path);
        if (m_target.written != nullptr)
            m_target.written->add(m_path);
        m_piece = std::make_unique<PieceLineWriter>(*m_file, m_encoder, m_target.extras.offsetMs);
        m_piece->writeStart(m_target.extras.headers);
    }

    const SegmentTarget& m_target;
    std::vector<WrittenPiece>& m_written;
    const KeepGoing& m_keepGoing;
    FileSet m_inputs;
    FileSet m_scratch;
    std::size_t m_entries;
    std::size_t m_entriesWritten = 0;
    std::int32_t m_number;
    std::filesystem::path m_path;
    OutputEncoder m_encoder;
    std::unique_ptr<TextFileWriter> m_file;
    std::unique_ptr<PieceLineWriter> m_piece;
    std::int64_t m_start = 0;  // hundredths of the recording where the piece starts
    SharedText m_lastText;     // the last entry written, for the carried line
    bool m_hasLast = false;
    bool m_carryDue = false;  // the carried line is still to be written in this piece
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
        // limit. A skipped piece leaves an empty file. The new piece starts at the
        // limit just passed.
        pieces.next(limitMinutes * kMinute + limitSeconds);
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
            pieces.next(start);
        }
        pieces.writeEntry(tagOfDistance(time - start), table.texts[k]);
    }
    for (; piece < cuts.size(); ++piece)
        pieces.next(cuts[piece]);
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
