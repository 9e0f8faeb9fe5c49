// Turns the time tags at the start of each input line into entry records of the
// scratch file (engine/scratch_record.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/byte_source.h"
#include "engine/characters.h"
#include "engine/scratch_record.h"
#include "engine/text_file.h"

namespace tesmoro {

struct TagLayout;

/// The bytes of one input line, kept in fixed blocks: a line that grows never moves
/// what it already holds, so a long line costs its own size and one block more.
class LineBytes {
public:
    static constexpr std::size_t kBlockBits = 20;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;

    void append(std::string_view bytes);
    std::size_t size() const { return m_size; }
    unsigned char at(std::size_t offset) const {
        // Nearly every line fits in the first block.
        if (offset < kBlockSize)
            return static_cast<unsigned char>(m_first[offset]);
        return static_cast<unsigned char>(
            m_blocks[offset >> kBlockBits][offset & (kBlockSize - 1)]);
    }
    /// The bytes from `begin` to `end` as one string (for short fields).
    std::string copy(std::size_t begin, std::size_t end) const;
    /// Calls `write` with the bytes from `begin` to `end`, one block's part at a time.
    template <typename Write>
    void forEachPart(std::size_t begin, std::size_t end, Write write) const {
        while (begin < end) {
            const std::size_t inBlock = begin & (kBlockSize - 1);
            const std::size_t count = std::min(end - begin, kBlockSize - inBlock);
            write(std::string_view(m_blocks[begin >> kBlockBits].get() + inBlock, count));
            begin += count;
        }
    }
    /// Empties the line; the first block stays for the next one.
    void clear();

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    const char* m_first = nullptr;  // m_blocks[0], once there is one
    std::size_t m_size = 0;
};

/// What the reader gathers from the header lines of the form "[letters:text]" ("[ti:Song]",
/// "[offset:+500]"), which never yield records. Both off: such lines are not looked at.
struct HeaderRules {
    bool keep = false;         // keep the header lines to copy into the pieces
    bool applyOffset = false;  // read "[offset:]" to shift the times, and keep none
};

class TagReader {
public:
    /// Records go to `scratch`; lines are cut into characters with `encoding` (UTF-8
    /// for a UTF-16 input, which arrives converted). Failures name `inputPath`.
    TagReader(TextFileWriter& scratch, TextEncoding encoding, std::string inputPath = {},
              HeaderRules headers = {});

    /// Reads the tags at the start of one input line (without its line end) and writes
    /// one record per tag. Lines without a leading time tag yield nothing. Throws
    /// JobFailure with the line's number for a line that is exactly "[" (LoneBracket),
    /// for a tag line whose lyric text has no start yet (NoTextStart, once the record's
    /// three time lines are written), for a record beyond the table's capacity
    /// (TooManyEntries, nothing of it written), and when the scratch file cannot be
    /// written.
    void readLine(std::string_view line);
    /// readLine() for a line that arrives in pieces: any number of addToLine(), then
    /// endLine(). Only a line that starts with "[" and a digit is kept until its end.
    void addToLine(std::string_view piece);
    void endLine();
    /// Reads every line of `input` to its end, each handed over piece by piece as it
    /// arrives, so a long line never has to be whole in memory. Throws as readLine().
    void readLines(ByteSource& input);

    /// Records written so far.
    std::size_t entryCount() const { return m_origins.size(); }
    /// The input line and text length of every record, in order.
    const std::vector<RecordOrigin>& origins() const { return m_origins; }
    /// Input lines read so far.
    std::size_t lineCount() const { return m_lineCount; }
    /// True once a tag line with "]" as its seventh character was seen: from then on
    /// every tag line is read as [mm:ss].
    bool shortFormLatched() const { return m_shortFormLatch; }

    /// With HeaderRules::keep, every line "[" letters ":" text "]" in input order (the
    /// letters ASCII, 64 at most; the "]" the line's last character), except "[length:]"
    /// and, with applyOffset, "[offset:]" (the keys in any letter case).
    const std::vector<HeaderLine>& headerLines() const { return m_headers; }
    /// With HeaderRules::applyOffset, the milliseconds of the last "[offset:]" line whose
    /// text reads as an offset (offsetMilliseconds); 0 when there is none.
    std::int64_t offsetMs() const { return m_offsetMs; }

private:
    enum class LineState { Empty, Bracket, Keep, Drop, HeaderKey, HeaderText };
    enum class HeaderKey { Other, Length, Offset };

    void addToHeader(std::string_view piece);
    void endHeader();
    void readKeptLine();
    void writeRecords(const TagLayout& layout, std::size_t textBegin, bool textKnown,
                      const class CharWindow& head);
    [[noreturn]] void fail(FailureKind kind) const;

    RecordWriter m_records;
    TextEncoding m_encoding;
    std::string m_inputPath;
    LineBytes m_line;
    LineState m_state = LineState::Empty;
    std::size_t m_lineCount = 0;
    bool m_shortFormLatch = false;
    std::size_t m_textStart = 0;  // 0: no line has set it yet
    std::vector<RecordOrigin> m_origins;
    HeaderRules m_headerRules;
    std::string m_header;  // the header line read so far, while it may be kept
    HeaderKey m_headerKey = HeaderKey::Other;
    bool m_headerKept = false;  // all of the line is kept, not only its first bytes
    std::vector<HeaderLine> m_headers;
    std::int64_t m_offsetMs = 0;
};

}  // namespace tesmoro
