// Lines, characters and numbers shared by every stage of the split engine.
//
// Files are handled as bytes: a character is a run of bytes found by the file's
// encoding (GBK, or UTF-8 when the file starts with a byte-order mark), and bytes
// are never converted, so whatever a file holds comes out unchanged. UTF-16 files are
// the one exception: read as UTF-8 inside, written back in their own form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/byte_source.h"
#include "engine/job_failure.h"

namespace tesmoro {

/// How a file's bytes are read. GBK and UTF-8 lines are handled as the file's own
/// bytes; a UTF-16 file (found by its mark) is read into UTF-8 and its outputs are
/// written back in the same UTF-16 form with the same mark.
enum class TextEncoding { Gbk, Utf8, Utf16Le, Utf16Be };

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

/// Number of bytes of the character that starts at `bytes[0]` (1 to 4; 0 for empty input).
/// GBK: a lead byte 81..FE with a trail byte 40..7E or 80..FE is one character, any
/// other byte stands alone. UTF-8: a well-formed sequence is one character, any
/// other byte stands alone.
std::size_t characterLength(std::string_view bytes, TextEncoding encoding);

/// Number of characters in `bytes`.
std::size_t characterCount(std::string_view bytes, TextEncoding encoding);

/// A short text (a path) with its character boundaries, addressed by character
/// positions from 1. It keeps an offset per character, so lines of a file are scanned
/// as they come instead.
class CharText {
public:
    CharText(std::string_view bytes, TextEncoding encoding);

    std::size_t size() const { return m_starts.size() - 1; }
    std::string_view bytes() const { return m_bytes; }
    /// The character at `position`, or empty past the end (or at 0).
    std::string_view at(std::size_t position) const {
        if (position < 1 || position > size())
            return {};
        return m_bytes.substr(m_starts[position - 1], m_starts[position] - m_starts[position - 1]);
    }
    /// True when the character at `position` is exactly `ascii`.
    bool is(std::size_t position, char ascii) const {
        return position >= 1 && position <= size() &&
               m_starts[position] - m_starts[position - 1] == 1 &&
               m_bytes[m_starts[position - 1]] == ascii;
    }
    /// Up to `count` characters from `position`; shorter or empty where the text ends.
    /// Throws JobFailure when `position` is below 1.
    std::string_view mid(std::size_t position, std::size_t count) const;
    /// The characters from `position` to the end. Throws JobFailure when `position` is below 1.
    std::string_view from(std::size_t position) const;

private:
    std::string_view m_bytes;
    std::vector<std::size_t> m_starts;  // byte offset of each character, plus the end
};

/// A byte source over bytes held in memory.
class StringSource : public ByteSource {
public:
    explicit StringSource(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t read(char* into, std::size_t size) override;

private:
    std::string_view m_bytes;
};

/// Lines of a byte stream read block by block: CR LF, a lone CR and a lone LF each end
/// one line ("a\r\nb" is two lines, "a\n\nb" three). A last line without a line end
/// still counts; an empty stream has no line. A line is handed out in pieces as its
/// bytes arrive, so a line of any length costs only what the caller keeps of it.
class LineStream {
public:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    explicit LineStream(ByteSource& source, std::size_t blockSize = kBlockSize);

    /// True when every line has been read; may read the next block to tell.
    bool atEnd();

    struct Piece {
        std::string_view bytes;  // valid until the next call
        bool lineEnds = false;   // the last piece of its line
    };
    /// The next piece of the current line; after a piece that ends a line, the first
    /// piece of the next one. Call only when a line is under way or !atEnd().
    Piece nextPiece();
    /// The next whole line, without its line end, in `into`. Throws JobFailure
    /// (`endFailure`) when atEnd().
    void readLine(std::string& into, const FailureFacts& endFailure);
    /// Passes over the next line without keeping it; throws like readLine().
    void skipLine(const FailureFacts& endFailure);

private:
    bool fill();
    void passLineFeedAfterCr();

    ByteSource& m_source;
    std::unique_ptr<char[]> m_block;
    std::size_t m_blockSize;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::size_t m_nextCr = 0;  // first CR at or after m_begin in the block, or m_end
    std::size_t m_nextLf = 0;
    bool m_afterCr = false;  // a line just ended at CR: an LF next belongs to it
    bool m_sourceEnded = false;
};

/// Every line of `content`, as LineStream reads them.
std::vector<std::string> splitLines(std::string_view content);

/// Number read from the longest numeric beginning of `text` after dropping every
/// blank, tab and line feed: "1 5" gives 15, "1.2.3" gives 1.2, "abc" gives 0, "1e1"
/// gives 10. Never fails; a magnitude beyond double range gives an infinity.
double lenientNumber(std::string_view text);

/// Whole number of a text that is, apart from blanks around it, a plain decimal
/// number ("+5", "5.", ".5"), rounded half to even. Empty when the text is not such a
/// number or the result leaves -32768..32767.
std::optional<std::int16_t> strictInteger(std::string_view text);

/// True when `text`, apart from blanks around it, is a plain decimal number as
/// strictInteger() reads it, whatever its size: "+5", "5.", "99999" are, "1a" is not.
bool isPlainNumber(std::string_view text);

/// `value` rounded half to even; empty when that leaves -32768..32767 or is not a number.
std::optional<std::int16_t> strictInteger(double value);

/// Shortest decimal text: whole numbers below 10^15 as plain digits, other values
/// with 15 significant digits and no trailing zeros ("0.5", "-1", "0.333333333333333").
std::string numberText(double value);

/// A number as the print-line rule writes it, without the line end: a blank (or the
/// minus sign), the digits, a blank (" 65 ", "-5 ", " 0.5 ").
std::string numberItem(double value);

/// The byte-order mark that starts a file of `encoding`: none for GBK.
std::string_view byteOrderMark(TextEncoding encoding);

/// Appends `utf8` converted to the UTF-16 form `encoding` (Utf16Le or Utf16Be). A
/// character beyond U+FFFF becomes a surrogate pair; a byte that starts no well-formed
/// sequence becomes U+FFFD (the engine's own UTF-8 never holds one).
void appendUtf16(std::string& out, std::string_view utf8, TextEncoding encoding);

/// Line end of every line the engine writes.
inline constexpr std::string_view kLineEnd = "\r\n";

}  // namespace tesmoro
