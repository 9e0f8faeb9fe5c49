#include "engine/characters.h"

#include <algorithm>
#include <cstdint>

#include "engine/job_failure.h"

namespace tesmoro {

namespace {

unsigned char byteAt(std::string_view bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

// Length of the well-formed UTF-8 sequence at the start of `bytes`, or 0 when the
// bytes there are not one (overlong forms, surrogates and values past U+10FFFF
// included).
std::size_t utf8SequenceLength(std::string_view bytes) {
    const unsigned char lead = byteAt(bytes, 0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byteAt(bytes, i);
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        if (b < min || b > max)
            return 0;
    }
    return length;
}

}  // namespace

std::size_t characterLength(std::string_view bytes, TextEncoding encoding) {
    if (bytes.empty())
        return 0;
    const unsigned char lead = byteAt(bytes, 0);
    if (lead < 0x80)
        return 1;
    if (encoding == TextEncoding::Utf8) {
        const std::size_t length = utf8SequenceLength(bytes);
        return length == 0 ? 1 : length;
    }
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
    if (position < 1)
        throw JobFailure({.kind = FailureKind::NoTextStart});
    if (position > size())
        return {};
    const std::size_t last = std::min(size(), position - 1 + count);
    return m_bytes.substr(m_starts[position - 1], m_starts[last] - m_starts[position - 1]);
}

std::string_view CharText::from(std::size_t position) const {
    if (position < 1)
        throw JobFailure({.kind = FailureKind::NoTextStart});
    if (position > size())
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
        const unsigned char lead = byteAt(utf8, 0);
        std::size_t length = lead < 0x80 ? 1 : utf8SequenceLength(utf8);
        std::uint32_t code = 0xFFFD;
        if (length == 1) {
            code = lead;
        } else if (length > 1) {
            code = lead & (0xFFu >> (length + 1));
            for (std::size_t i = 1; i < length; ++i)
                code = (code << 6) | (byteAt(utf8, i) & 0x3Fu);
        } else {
            length = 1;
        }
        if (code >= 0x10000) {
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
