/*
 * Splits byte text into characters by the file's encoding and turns code points into UTF-8 and
 * UTF-16. decodeUtf8 checks each sequence against the bounds utf8Lead gives. characterLength uses
 * it for UTF-8 and applies GBK's lead and trail ranges otherwise, and characterCount and CharText
 * both step through text with it. CharText records each character's starting offset once, so its
 * position lookups are direct slices of the view it holds, whose bytes must outlive it.
 */
#include "engine/characters.h"

#include <algorithm>
#include <cstdint>

namespace tesmoro {

Utf8Character decodeUtf8(std::string_view bytes) {
    if (bytes.empty())
        return {};
    const unsigned char lead = byteAt(bytes, 0);
    if (lead < 0x80)
        return {lead, 1};
    const Utf8Lead form = utf8Lead(lead);
    if (form.length == 0 || bytes.size() < form.length)
        return {};
    // The lead keeps 7 minus length bits: for C3 A9 the mask is 0x1F, giving 0x03, then (0x03 <<
    // 6) | 0x29 gives U+00E9.
    char32_t code = lead & (0xFFu >> (form.length + 1));
    for (std::size_t i = 1; i < form.length; ++i) {
        const unsigned char b = byteAt(bytes, i);
        // A continuation byte outside its allowed range rejects the whole sequence with length 0.
        if (!form.takes(i, b))
            return {};
        code = (code << 6) | (b & 0x3Fu);
    }
    return {code, form.length};
}

std::size_t characterLength(std::string_view bytes, TextEncoding encoding) {
    if (bytes.empty())
        return 0;
    const unsigned char lead = byteAt(bytes, 0);
    if (lead < 0x80)
        return 1;
    if (encoding == TextEncoding::Utf8) {
        const std::size_t length = decodeUtf8(bytes).length;
        // A malformed or cut-off sequence counts as one byte, so the length is never 0 for
        // non-empty text and every scan moves forward.
        return length == 0 ? 1 : length;
    }
    // A GBK lead byte that is the last byte has no trail and stands alone.
    if (lead >= 0x81 && lead <= 0xFE && bytes.size() >= 2) {
        const unsigned char trail = byteAt(bytes, 1);
        if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE))
            return 2;
    }
    return 1;
}

std::size_t characterCount(std::string_view bytes, TextEncoding encoding) {
    std::size_t count = 0;
    while (!bytes.empty()) {
        bytes.remove_prefix(characterLength(bytes, encoding));
        ++count;
    }
    return count;
}

CharText::CharText(std::string_view bytes, TextEncoding encoding) : m_bytes(bytes) {
    // There is at most one character per byte, plus the closing end offset.
    m_starts.reserve(bytes.size() + 1);
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        m_starts.push_back(offset);
        offset +=
            byteAt(bytes, offset) < 0x80 ? 1 : characterLength(bytes.substr(offset), encoding);
    }
    m_starts.push_back(bytes.size());
}

std::string_view CharText::mid(std::size_t position, std::size_t count) const {
    if (position < 1 || position > size())
        return {};
    // Clamps the end: position 4 with count 10 in a 5-character text gives last 5, the slice of
    // characters 4 and 5.
    const std::size_t last = std::min(size(), position - 1 + count);
    return m_bytes.substr(m_starts[position - 1], m_starts[last] - m_starts[position - 1]);
}

std::string_view CharText::from(std::size_t position) const {
    if (position < 1 || position > size())
        return {};
    return m_bytes.substr(m_starts[position - 1]);
}

std::string_view byteOrderMark(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return kUtf8ByteOrderMark;
        case TextEncoding::Utf16Le:
            return "\xFF\xFE";
        case TextEncoding::Utf16Be:
            return "\xFE\xFF";
        case TextEncoding::Gbk:
            break;
    }
    // GBK files carry no mark, so this returns empty.
    return {};
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

void appendUtf16(std::string& out, std::string_view utf8, TextEncoding encoding) {
    const bool little = encoding == TextEncoding::Utf16Le;
    const auto unit = [&out, little](std::uint32_t value) {
        const auto high = static_cast<char>(value >> 8);
        const auto low = static_cast<char>(value & 0xFF);
        out.push_back(little ? low : high);
        out.push_back(little ? high : low);
    };
    while (!utf8.empty()) {
        // A byte that starts no well-formed sequence stands for U+FFFD on its own.
        const Utf8Character character = decodeUtf8(utf8);
        const std::size_t length = character.length == 0 ? 1 : character.length;
        std::uint32_t code = character.length == 0 ? 0xFFFD : character.code;
        if (code >= 0x10000) {
            // For U+1F600, subtracting 0x10000 leaves 0xF600; its top ten bits give D83D and its
            // low ten give DE00.
            code -= 0x10000;
            unit(0xD800 + (code >> 10));
            unit(0xDC00 + (code & 0x3FF));
        } else {
            unit(code);
        }
        utf8.remove_prefix(length);
    }
}

}  // namespace tesmoro
