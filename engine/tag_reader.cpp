#include "engine/tag_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "engine/entry_table.h"
#include "engine/line_stream.h"
#include "engine/numbers.h"
#include "engine/time_offset.h"

namespace tesmoro {

// Where one tag layout keeps its fields, as character offsets from the tag's "[".
struct TagLayout {
    bool hoursAndMinutes;       // minutes = hh * 60 + mm, written as a number item
    std::size_t minutesLength;  // characters of the minutes field from offset 1
    std::size_t secondsOffset;
    std::size_t centisOffset;  // 0: no hundredths in the tag, write `fixedCentis`
    const char* fixedCentis;
    std::size_t step;  // distance to the next tag's "["
};

namespace {

using Layout = TagLayout;

// [mm:ss] once the short form is latched, and the six layouts told apart by the
// places of their ":", "." and "]".
constexpr Layout kShort{false, 2, 4, 0, "0", 7};              // [mm:ss]
constexpr Layout kMinutes{false, 2, 4, 7, "", 10};            // [mm:ss.xx]
constexpr Layout kMilliseconds{false, 2, 4, 7, "", 11};       // [mm:ss.xxx], third digit cut
constexpr Layout kLongMinutes{false, 3, 5, 8, "", 11};        // [mmm:ss.xx]
constexpr Layout kHours{true, 2, 7, 10, "", 13};              // [hh:mm:ss.xx]
constexpr Layout kLongMinutesShort{false, 3, 5, 0, "00", 8};  // [mmm:ss]
constexpr Layout kHoursShort{true, 2, 7, 0, "00", 10};        // [hh:mm:ss]

std::size_t characterLengthAt(const LineBytes& line, std::size_t offset, TextEncoding encoding) {
    if (line.at(offset) < 0x80)
        return 1;
    std::array<char, 4> bytes{};
    const std::size_t count = std::min(bytes.size(), line.size() - offset);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(line.at(offset + i));
    return characterLength(std::string_view(bytes.data(), count), encoding);
}

}  // namespace

// The characters of a line from a given one on, as far as one tag reaches: the
// tag's fields and the "[" of the next tag lie within 14 characters of its own "[".
// Characters are found one after another; a line never gets an index of them all.
class CharWindow {
public:
    static constexpr std::size_t kChars = 14;

    CharWindow(const LineBytes& line, std::size_t offset, TextEncoding encoding) : m_line(line) {
        m_starts[0] = offset;
        while (m_count < kChars && offset < line.size()) {
            offset += characterLengthAt(line, offset, encoding);
            m_starts[++m_count] = offset;
        }
    }
    /// True when the character `index` places on (0 = the first) is exactly `ascii`.
    bool is(std::size_t index, char ascii) const {
        return index < m_count && m_starts[index + 1] - m_starts[index] == 1 &&
               m_line.at(m_starts[index]) == static_cast<unsigned char>(ascii);
    }
    /// Up to `count` characters from `index`; shorter or empty where the line ends.
    std::string mid(std::size_t index, std::size_t count) const {
        if (index >= m_count)
            return {};
        return m_line.copy(m_starts[index], m_starts[std::min(m_count, index + count)]);
    }
    /// Byte offset of the character `index` places on, when the line reaches it.
    bool offsetOf(std::size_t index, std::size_t& offset) const {
        if (index > m_count)
            return false;
        offset = m_starts[index];
        return true;
    }

private:
    const LineBytes& m_line;
    std::array<std::size_t, kChars + 1> m_starts{};
    std::size_t m_count = 0;
};

void LineBytes::append(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t block = m_size >> kBlockBits;
        const std::size_t inBlock = m_size & (kBlockSize - 1);
        if (block == m_blocks.size()) {
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
            m_first = m_blocks.front().get();
        }
        const std::size_t count = std::min(bytes.size(), kBlockSize - inBlock);
        std::memcpy(m_blocks[block].get() + inBlock, bytes.data(), count);
        m_size += count;
        bytes.remove_prefix(count);
    }
}

std::string LineBytes::copy(std::size_t begin, std::size_t end) const {
    std::string bytes;
    bytes.reserve(end - begin);
    forEachPart(begin, end, [&bytes](std::string_view part) { bytes.append(part); });
    return bytes;
}

void LineBytes::clear() {
    m_size = 0;
    if (m_blocks.size() > 1)
        m_blocks.resize(1);
}

TagReader::TagReader(TextFileWriter& scratch, TextEncoding encoding, std::string inputPath,
                     HeaderRules headers)
    : m_records(scratch),
      m_encoding(encoding),
      m_inputPath(std::move(inputPath)),
      m_headerRules(headers) {}

void TagReader::fail(FailureKind kind) const {
    throw JobFailure({.kind = kind, .path = m_inputPath, .line = m_lineCount});
}

void TagReader::readLine(std::string_view line) {
    addToLine(line);
    endLine();
}

void TagReader::addToLine(std::string_view piece) {
    // Only a line that starts with "[" and a digit can yield a record; no other is
    // kept. "[" and a digit are single characters in every encoding read here.
    while (!piece.empty() && (m_state == LineState::Empty || m_state == LineState::Bracket)) {
        const char c = piece.front();
        if (m_state == LineState::Empty) {
            m_state = c == '[' ? LineState::Bracket : LineState::Drop;
        } else if (c >= '0' && c <= '9') {
            m_state = LineState::Keep;
        } else {
            // "[" and a letter may start a header line, looked at only when asked for.
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool wanted = m_headerRules.keep || m_headerRules.applyOffset;
            m_state = letter && wanted ? LineState::HeaderKey : LineState::Drop;
            if (m_state == LineState::HeaderKey) {
                // clear() and a character, not assign("["): GCC 12 at -O2 wrongly
                // warns that assigning a literal may overlap (-Wrestrict).
                m_header.clear();
                m_header.push_back('[');
                m_headerKey = HeaderKey::Other;
                m_headerKept = false;
            }
        }
        if (m_state == LineState::Drop)
            return;
        if (m_state == LineState::HeaderKey)
            break;
        m_line.append(piece.substr(0, 1));
        piece.remove_prefix(1);
    }
    if (m_state == LineState::Keep)
        m_line.append(piece);
    else if (m_state == LineState::HeaderKey || m_state == LineState::HeaderText)
        addToHeader(piece);
}

namespace {

// Letters of a header's key, and bytes of an "[offset:]" line read only for its number:
// no real header comes near either, and neither may cost memory without end.
constexpr std::size_t kLongestKey = 64;
constexpr std::size_t kLongestOffsetLine = 64;

}  // namespace

void TagReader::addToHeader(std::string_view piece) {
    // "[" letters ":": the key decides whether the rest of the line is kept at all.
    while (!piece.empty() && m_state == LineState::HeaderKey) {
        const char c = piece.front();
        piece.remove_prefix(1);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            m_header += c;
            if (m_header.size() > kLongestKey + 1)
                m_state = LineState::Drop;
            continue;
        }
        if (c != ':') {
            m_state = LineState::Drop;
            break;
        }
        const std::string_view key = std::string_view(m_header).substr(1);
        m_headerKey = sameAsciiLetters(key, "length")   ? HeaderKey::Length
                      : sameAsciiLetters(key, "offset") ? HeaderKey::Offset
                                                        : HeaderKey::Other;
        m_header += c;
        // [length:] is never copied; [offset:] is copied unless it is applied.
        if (m_headerKey == HeaderKey::Offset)
            m_headerKept = m_headerRules.keep && !m_headerRules.applyOffset;
        else
            m_headerKept = m_headerRules.keep && m_headerKey == HeaderKey::Other;
        const bool offsetRead = m_headerKey == HeaderKey::Offset && m_headerRules.applyOffset;
        m_state = m_headerKept || offsetRead ? LineState::HeaderText : LineState::Drop;
    }
    if (m_state == LineState::Drop) {
        std::string().swap(m_header);
        return;
    }
    if (m_state != LineState::HeaderText || piece.empty())
        return;
    // An offset that is only read needs no more than its first bytes.
    if (!m_headerKept && m_header.size() + piece.size() > kLongestOffsetLine) {
        m_state = LineState::Drop;
        std::string().swap(m_header);
        return;
    }
    m_header.append(piece);
}

void TagReader::endLine() {
    ++m_lineCount;
    const LineState state = m_state;
    m_state = LineState::Empty;
    // "[" alone has no second character to look at.
    if (state == LineState::Bracket) {
        m_line.clear();
        fail(FailureKind::LoneBracket);
    }
    if (state == LineState::Keep)
        readKeptLine();
    m_line.clear();
    if (state == LineState::HeaderText)
        endHeader();
}

namespace {

// True when the last character of `line` is "]". A "]" byte (5D) can be the second
// byte of a GBK pair; it is one when an odd run of possible lead bytes (81..FE)
// stands right before it, since a character always ends right before such a run.
bool endsInClosingBracket(const LineBytes& line, TextEncoding encoding) {
    const std::size_t size = line.size();
    if (size == 0 || line.at(size - 1) != ']')
        return false;
    if (encoding != TextEncoding::Gbk)
        return true;
    std::size_t leads = 0;
    while (leads + 1 < size) {
        const unsigned char byte = line.at(size - 2 - leads);
        if (byte < 0x81 || byte > 0xFE)
            break;
        ++leads;
    }
    return leads % 2 == 0;
}

// The same for a line held whole.
bool endsInClosingBracket(std::string_view line, TextEncoding encoding) {
    if (line.empty() || line.back() != ']')
        return false;
    if (encoding != TextEncoding::Gbk)
        return true;
    std::size_t leads = 0;
    while (leads + 1 < line.size()) {
        const auto byte = static_cast<unsigned char>(line[line.size() - 2 - leads]);
        if (byte < 0x81 || byte > 0xFE)
            break;
        ++leads;
    }
    return leads % 2 == 0;
}

}  // namespace

void TagReader::endHeader() {
    std::string header;
    header.swap(m_header);
    // "[key:" is ASCII; the line is a header when its last character is "]".
    if (!endsInClosingBracket(header, m_encoding))
        return;
    if (m_headerKey == HeaderKey::Offset && m_headerRules.applyOffset) {
        const std::size_t colon = header.find(':');
        const std::string_view text =
            std::string_view(header).substr(colon + 1, header.size() - colon - 2);
        if (const std::optional<std::int64_t> offset = offsetMilliseconds(text))
            m_offsetMs = *offset;
    }
    if (m_headerKept)
        m_headers.push_back({m_lineCount, std::move(header)});
}

void TagReader::readKeptLine() {
    // A line that ends in "]" gets a blank, so a tag without lyric text has the text " ".
    if (endsInClosingBracket(m_line, m_encoding))
        m_line.append(" ");

    // Positions 1 to 14 of the line decide its layout (index 6 is position 7).
    const CharWindow head(m_line, 0, m_encoding);
    if (head.is(6, ']'))
        m_shortFormLatch = true;

    std::array<const Layout*, 4> chosen{};
    std::size_t count = 0;
    if (m_shortFormLatch) {
        chosen[count++] = &kShort;
    } else if (head.is(6, '.') && head.is(9, ']')) {
        chosen[count++] = &kMinutes;
    } else if (head.is(6, '.') && head.is(10, ']')) {
        chosen[count++] = &kMilliseconds;
    } else {
        // Each remaining layout is tested on its own; every one that fits is read.
        if (head.is(4, ':') && head.is(7, '.') && head.is(10, ']'))
            chosen[count++] = &kLongMinutes;
        if (head.is(3, ':') && head.is(6, ':') && head.is(9, '.') && head.is(12, ']'))
            chosen[count++] = &kHours;
        if (head.is(4, ':') && head.is(7, ']'))
            chosen[count++] = &kLongMinutesShort;
        if (head.is(3, ':') && head.is(6, ':') && head.is(9, ']'))
            chosen[count++] = &kHoursShort;
    }
    if (count == 0)
        return;

    // The lyric text starts after the first "]" that no "[" follows; a line without one
    // keeps the start (a character position) found on an earlier line. Every layout
    // finds the same start, so it is looked for once.
    std::size_t textBegin = m_line.size();
    bool found = false;
    std::size_t offset = 0;
    bool afterClosing = false;
    for (std::size_t position = 1; offset < m_line.size(); ++position) {
        const std::size_t length = characterLengthAt(m_line, offset, m_encoding);
        const bool single = length == 1;
        if (position >= 2 && afterClosing && !(single && m_line.at(offset) == '[')) {
            m_textStart = position;
            textBegin = offset;
            found = true;
            break;
        }
        if (position == m_textStart)
            textBegin = offset;
        afterClosing = single && m_line.at(offset) == ']';
        offset += length;
    }
    // Position 0 means no line has set a start yet, which fails at the text line.
    const bool textKnown = found || m_textStart != 0;
    for (std::size_t i = 0; i < count; ++i)
        writeRecords(*chosen[i], textBegin, textKnown, head);
}

void TagReader::writeRecords(const TagLayout& layout, std::size_t textBegin, bool textKnown,
                             const CharWindow& head) {
    const std::size_t textEnd = m_line.size();
    std::size_t offset = 0;
    for (;;) {
        // A "[" byte where a character starts is the character "[" in every encoding
        // read here, so only a tag gets its characters found.
        if (offset >= textEnd || m_line.at(offset) != '[')
            return;
        const CharWindow tag = offset == 0 ? head : CharWindow(m_line, offset, m_encoding);
        // The table holds 5000 entries: a record it cannot take is never written.
        if (m_origins.size() == EntryTable::kCapacity)
            fail(FailureKind::TooManyEntries);
        const std::string minutes =
            layout.hoursAndMinutes
                ? numberItem(lenientNumber(tag.mid(1, 2)) * 60 + lenientNumber(tag.mid(4, 2)))
                : tag.mid(1, layout.minutesLength);
        m_records.writeTimes(minutes, tag.mid(layout.secondsOffset, 2),
                             layout.centisOffset == 0 ? std::string(layout.fixedCentis)
                                                      : tag.mid(layout.centisOffset, 2));
        if (!textKnown)
            fail(FailureKind::NoTextStart);
        m_line.forEachPart(textBegin, textEnd,
                           [this](std::string_view part) { m_records.writeText(part); });
        m_records.endRecord();
        m_origins.push_back({m_lineCount, textEnd - textBegin});
        if (!tag.offsetOf(layout.step, offset))
            return;
    }
}

void TagReader::readLines(ByteSource& input) {
    LineStream lines(input);
    while (!lines.atEnd()) {
        for (;;) {
            const LineStream::Piece piece = lines.nextPiece();
            addToLine(piece.bytes);
            if (piece.lineEnds)
                break;
        }
        endLine();
    }
}

}  // namespace tesmoro
