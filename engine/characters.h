// Characters and encodings: how a file's bytes fall into characters (GBK, or UTF-8
// when the file starts with its byte-order mark), the marks themselves, and the
// UTF-16 forms.
//
// Files are handled as bytes: a character is a run of bytes found by the file's
// encoding, and bytes are never converted, so whatever a file holds comes out
// unchanged. UTF-16 files are the one exception: read as UTF-8 inside, written back
// in their own form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tesmoro {

/// How a file's bytes are read. GBK and UTF-8 lines are handled as the file's own
/// bytes; a UTF-16 file (found by its mark) is read into UTF-8 and its outputs are
/// written back in the same UTF-16 form with the same mark.
enum class TextEncoding { Gbk, Utf8, Utf16Le, Utf16Be };

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

/// Whether `text` reads as `lowerCase` when its ASCII letters are taken in either case
/// ("LRC" and "Lrc" as "lrc"); other bytes must match exactly.
constexpr bool sameAsciiLetters(std::string_view text, std::string_view lowerCase) {
    if (text.size() != lowerCase.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lowerCase[i])
            return false;
    }
    return true;
}

/// The byte at `i` of `bytes` as a number from 0 to 255 (char may be signed).
constexpr unsigned char byteAt(std::string_view bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

/// What a UTF-8 lead byte announces: the length of its sequence and the range its
/// second byte must lie in, which shuts out overlong forms (E0 80..9F), surrogates
/// (ED A0..BF) and values past U+10FFFF (F4 90..BF). Length 0 for a byte that leads
/// nothing: an ASCII byte, a continuation byte, C0, C1 or F5..FF.
struct Utf8Lead {
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;

    /// Whether `b` may stand at place `k` (1 to length - 1) of the sequence.
    constexpr bool takes(std::size_t k, unsigned char b) const {
        return b >= (k == 1 ? low : 0x80) && b <= (k == 1 ? high : 0xBF);
    }
};

constexpr Utf8Lead utf8Lead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2};
    if (lead >= 0xE0 && lead <= 0xEF) {
        return {3, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return {4, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
    }
    return {};
}

/// The character a UTF-8 text starts with: its code point and its length in bytes.
struct Utf8Character {
    char32_t code = 0;
    std::size_t length = 0;  // 0 when the text is empty or starts with no well-formed sequence
};

/// Reads the well-formed UTF-8 character at the start of `bytes` (an ASCII byte is one).
Utf8Character decodeUtf8(std::string_view bytes);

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
    /// Up to `count` characters from `position`; shorter or empty where the text ends
    /// (empty at 0).
    std::string_view mid(std::size_t position, std::size_t count) const;
    /// The characters from `position` to the end; empty past the end (or at 0).
    std::string_view from(std::size_t position) const;

private:
    std::string_view m_bytes;
    std::vector<std::size_t> m_starts;  // byte offset of each character, plus the end
};

/// The byte-order mark that starts a file of `encoding`: none for GBK.
std::string_view byteOrderMark(TextEncoding encoding);

/// Appends the UTF-8 form of the code point `code` (at most U+10FFFF; the caller
/// never hands over a lone surrogate).
void appendUtf8(std::string& out, char32_t code);

/// Appends `utf8` converted to the UTF-16 form `encoding` (Utf16Le or Utf16Be). A
/// character beyond U+FFFF becomes a surrogate pair; a byte that starts no well-formed
/// sequence becomes U+FFFD (the engine's own UTF-8 never holds one).
void appendUtf16(std::string& out, std::string_view utf8, TextEncoding encoding);

}  // namespace tesmoro
