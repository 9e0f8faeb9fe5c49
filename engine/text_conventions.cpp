/*
 * Measures characters, cuts byte streams into lines, parses numbers, formats numbers and writes
 * UTF-16. characterLength counts a malformed byte as one character, so every loop built on it,
 * such as characterCount and CharText, always moves forward. LineStream reads fixed blocks from a
 * ByteSource and hands out line pieces; readLine, skipLine and splitLines join those pieces into
 * whole lines. The number side is layered: lenientNumber reads a number prefix, strictInteger
 * rounds it to 16 bits, and numberItem wraps numberText.
 */
#include "engine/text_conventions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tesmoro {

namespace {

unsigned char byteAt(std::string_view bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

// Length of the well-formed UTF-8 sequence at the start of `bytes`, or 0 when the
// bytes there are not one (overlong forms, surrogates and values past U+10FFFF
// included).
std::size_t utf8SequenceLength(std::string_view bytes) {
    // The narrowed second-byte ranges reject overlong forms and surrogates: after E0 only A0..BF
    // is allowed, after ED only 80..9F, after F0 only 90..BF, and after F4 only 80..8F. C0, C1 and
    // F5..FF are never lead bytes.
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
    // A sequence cut short by the end of the input counts as malformed (0), so callers fall back
    // to one byte.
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

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the beginning of `text` of the form [+-]digits[.digits]; `digits` counts
// the digits on both sides of the point.
std::size_t plainNumberLength(std::string_view text, std::size_t& digits) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    digits = 0;
    // Only the first point is taken, so "1.2.3" stops at length 3 with 2 digits.
    for (bool point = false; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    return i;
}

// Parses a decimal number text that from_chars rejects only for its range: an
// overflow becomes an infinity of the right sign, an underflow a zero.
double parseDecimal(std::string_view text) {
    // from_chars accepts "-" but not "+", so both signs are stripped here and the minus is put
    // back on the result.
    const bool negative = !text.empty() && text.front() == '-';
    std::string_view unsigned_text = text;
    if (!unsigned_text.empty() && (unsigned_text.front() == '-' || unsigned_text.front() == '+')) {
        unsigned_text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), value);
    (void)end;
    // Only range errors reach this path, because lenientNumber has already shaped the text.
    if (error == std::errc::result_out_of_range) {
        // Out of range: decide between overflow and underflow from the decimal exponent.
        long long exponent = 0;
        bool seenNonZero = false;
        bool inFraction = false;
        // Worked examples: in "123" the first nonzero digit and everything after it adds to
        // magnitude, giving 3. In "0.001" each fraction zero before the 1 subtracts, giving -2.
        long long magnitude = 0;  // position of the first nonzero digit relative to the point
        std::size_t i = 0;
        for (; i < unsigned_text.size(); ++i) {
            const char c = unsigned_text[i];
            if (c == '.') {
                inFraction = true;
            } else if (isDigit(c)) {
                if (!seenNonZero && c != '0') {
                    seenNonZero = true;
                } else if (!seenNonZero && inFraction) {
                    --magnitude;
                }
                if (seenNonZero && !inFraction)
                    ++magnitude;
            } else {
                break;
            }
        }
        if (i < unsigned_text.size()) {  // exponent part
            ++i;
            bool expNegative = false;
            if (i < unsigned_text.size() && (unsigned_text[i] == '-' || unsigned_text[i] == '+')) {
                expNegative = unsigned_text[i] == '-';
                ++i;
            }
            for (; i < unsigned_text.size(); ++i) {
                // The cap keeps a very long exponent from overflowing; past 100000000 the sign
                // alone decides the result.
                if (exponent < 100000000)
                    exponent = exponent * 10 + (unsigned_text[i] - '0');
            }
            if (expNegative)
                exponent = -exponent;
        }
        // "1e400" gives 1 + 400 > 0, so infinity. "1e-400" gives 1 - 400, so zero.
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

}  // namespace

std::size_t characterLength(std::string_view bytes, TextEncoding encoding) {
    if (bytes.empty())
        return 0;
    const unsigned char lead = byteAt(bytes, 0);
    // ASCII is one byte in every encoding read here.
    if (lead < 0x80)
        return 1;
    if (encoding == TextEncoding::Utf8) {
        const std::size_t length = utf8SequenceLength(bytes);
        // An ill-formed UTF-8 byte counts as a character of its own, so the length is never 0 for
        // non-empty input.
        return length == 0 ? 1 : length;
    }
    // In any encoding other than UTF-8, a lead byte 81..FE followed by a trail byte in 40..7E or
    // 80..FE makes one two-byte character. Any other byte stands alone.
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
    // There can be no more characters than bytes, and one more slot holds the end offset used as a
    // sentinel.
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
    // Positions are 1-based; position 0 stands for a text start that was never found.
    if (position < 1)
        throw JobFailure({.kind = FailureKind::NoTextStart});
    if (position > size())
        return {};
    // Example: for "abcdef", mid(2, 3) takes bytes m_starts[1] up to m_starts[4], which is "bcd".
    // A count reaching past the end is clipped to the last character.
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

std::size_t StringSource::read(char* into, std::size_t size) {
    const std::size_t count = std::min(size, m_bytes.size());
    std::memcpy(into, m_bytes.data(), count);
    m_bytes.remove_prefix(count);
    return count;
}

LineStream::LineStream(ByteSource& source, std::size_t blockSize)
    : m_source(source),
      m_block(std::make_unique_for_overwrite<char[]>(blockSize)),
      m_blockSize(blockSize) {}

bool LineStream::fill() {
    if (m_sourceEnded)
        return false;
    const std::size_t count = m_source.read(m_block.get(), m_blockSize);
    if (count == 0) {
        m_sourceEnded = true;
        return false;
    }
    m_begin = 0;
    m_end = count;
    // Each line end is searched for once per block, with memchr, and remembered
    // until passed: a block of LF-only lines is not searched for a CR at every line.
    const auto find = [this](char c) {
        const auto* at = static_cast<const char*>(std::memchr(m_block.get(), c, m_end));
        return at == nullptr ? m_end : static_cast<std::size_t>(at - m_block.get());
    };
    m_nextCr = find('\r');
    m_nextLf = find('\n');
    return true;
}

void LineStream::passLineFeedAfterCr() {
    // "\r\n" is one line end, even when a block ends between the two.
    if (!m_afterCr)
        return;
    // The CR was the last byte of its block, so the next block is read to see whether it starts
    // with the LF.
    if (m_begin == m_end && !fill()) {
        m_afterCr = false;
        return;
    }
    m_afterCr = false;
    if (m_block[m_begin] == '\n')
        ++m_begin;
}

bool LineStream::atEnd() {
    passLineFeedAfterCr();
    // Trailing data ends the stream only once no block remains, so "a\n" yields one line and no
    // empty last line.
    return m_begin == m_end && !fill();
}

LineStream::Piece LineStream::nextPiece() {
    passLineFeedAfterCr();
    // The end of the stream ends the last line.
    if (m_begin == m_end && !fill())
        return {{}, true};
    const auto findFrom = [this](char c, std::size_t& found) {
        // A remembered position below m_begin was already passed, so it is looked for again in the
        // rest of the block. A value of m_end means the byte is not in the block.
        if (found < m_begin) {
            const auto* at =
                static_cast<const char*>(std::memchr(m_block.get() + m_begin, c, m_end - m_begin));
            found = at == nullptr ? m_end : static_cast<std::size_t>(at - m_block.get());
        }
        return found;
    };
    const std::size_t end = std::min(findFrom('\r', m_nextCr), findFrom('\n', m_nextLf));
    const std::string_view bytes(m_block.get() + m_begin, end - m_begin);
    // No line end is left in this block, so the piece is the rest of the block and the line goes
    // on in the next piece.
    if (end == m_end) {
        m_begin = m_end;
        return {bytes, false};
    }
    // A lone CR also ends a line; only an LF right after it is skipped. Example: "a\r\nb\rc"
    // yields the lines "a", "b" and "c".
    m_afterCr = m_block[end] == '\r';
    m_begin = end + 1;
    return {bytes, true};
}

void LineStream::readLine(std::string& into, const FailureFacts& endFailure) {
    // endFailure describes the error for asking for a line when none is left.
    if (atEnd())
        throw JobFailure(endFailure);
    into.clear();
    for (;;) {
        const Piece piece = nextPiece();
        into.append(piece.bytes);
        if (piece.lineEnds)
            return;
    }
}

void LineStream::skipLine(const FailureFacts& endFailure) {
    if (atEnd())
        throw JobFailure(endFailure);
    while (!nextPiece().lineEnds) {
    }
}

std::vector<std::string> splitLines(std::string_view content) {
    StringSource source(content);
    LineStream stream(source);
    std::vector<std::string> lines;
    while (!stream.atEnd())
        stream.readLine(lines.emplace_back(), {});
    return lines;
}

double lenientNumber(std::string_view text) {
    std::string packed;
    packed.reserve(text.size());
    for (const char c : text) {
        // Blanks, tabs and LF are removed from inside the text too, so " 1 2 " reads as 12. CR is
        // kept, and it ends the number.
        if (c != ' ' && c != '\t' && c != '\n')
            packed.push_back(c);
    }
    // Longest beginning of the form [+-]digits[.digits][(E|e)[+-]digits].
    std::size_t digits = 0;
    const std::size_t i = plainNumberLength(packed, digits);
    // Text with no digit at its start, such as "abc", ".", or "-", reads as 0.
    if (digits == 0)
        return 0;
    // Most texts are a few plain digits ("05", " 65 "): no need for a general parse.
    if (digits == i && digits <= 15 &&
        (i == packed.size() || !(packed[i] == 'E' || packed[i] == 'e'))) {
        long long whole = 0;
        for (std::size_t k = 0; k < i; ++k)
            whole = whole * 10 + (packed[k] - '0');
        return static_cast<double>(whole);
    }
    std::size_t end = i;
    if (i < packed.size() && (packed[i] == 'E' || packed[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < packed.size() && (packed[j] == '+' || packed[j] == '-'))
            ++j;
        const std::size_t exponentStart = j;
        while (j < packed.size() && isDigit(packed[j]))
            ++j;
        // An "E" without digits after it is not part of the number: "3E" reads as 3, while
        // "3.5e2x" reads as 350.
        if (j > exponentStart)
            end = j;
    }
    std::string number = packed.substr(0, end);
    // from_chars wants digits before an exponent and no trailing point: "5." is 5, ".5" 0.5.
    const std::size_t point = number.find('.');
    if (point != std::string::npos) {
        const bool digitBefore = point > 0 && isDigit(number[point - 1]);
        const bool digitAfter = point + 1 < number.size() && isDigit(number[point + 1]);
        // Examples: "5." becomes "5", ".5" becomes "0.5", and "-.5" becomes "-0.5".
        if (!digitAfter)
            number.erase(point, 1);
        else if (!digitBefore)
            number.insert(point, 1, '0');
    }
    return parseDecimal(number);
}

std::optional<std::int16_t> strictInteger(double value) {
    if (std::isnan(value))
        return std::nullopt;
    // Half to even: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2.
    double rounded = std::round(value);
    // Only exact halves are sent to the even neighbour. Example: -2.5 becomes 2 * round(-1.25) =
    // -2.
    if (std::fabs(value - std::trunc(value)) == 0.5)
        rounded = 2.0 * std::round(value / 2.0);
    // Infinities also fail here, because they lie outside the 16-bit range.
    if (rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

bool isPlainNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // The whole rest must be [+-]digits[.digits] with at least one digit.
    std::size_t digits = 0;
    const std::size_t i = plainNumberLength(text, digits);
    // Exponents are not allowed here, so "1e3" is rejected, while " -4.0 " is accepted.
    return digits != 0 && i == text.size();
}

std::optional<std::int16_t> strictInteger(std::string_view text) {
    if (!isPlainNumber(text))
        return std::nullopt;
    return strictInteger(lenientNumber(text));
}

std::string numberText(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (value == 0)
        return "0";  // also -0
    char buffer[64];
    // Whole numbers below 1e15 fit exactly in long long and are written with no rounding.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
        return std::string(buffer, result.ptr);
    }
    // 15 significant digits as d.dddddddddddddde±x, then written out without exponent.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string scientific(buffer, result.ptr);
    const bool negative = scientific.front() == '-';
    const std::size_t ePos = scientific.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i) {
        if (scientific[i] != '.')
            digits.push_back(scientific[i]);
    }
    int exponent = 0;
    // The "+" of a positive exponent is skipped because from_chars for integers rejects it.
    std::from_chars(scientific.data() + ePos + 1 + (scientific[ePos + 1] == '+' ? 1 : 0),
                    scientific.data() + scientific.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string text = negative ? "-" : "";
    // 1e15 misses the whole-number path, since it is not below 1e15, and is written as "1E+15".
    // The exponent always has at least two digits.
    if (exponent >= 15 || exponent < -5) {
        // Too large or too small for plain digits: 1E+15, 1.5E-07.
        text += digits.substr(0, 1);
        if (digits.size() > 1)
            text.append(".").append(digits, 1);
        const int magnitude = exponent < 0 ? -exponent : exponent;
        text.append(exponent < 0 ? "E-" : "E+");
        if (magnitude < 10)
            text.push_back('0');
        text.append(std::to_string(magnitude));
        return text;
    }
    if (exponent < 0) {
        // Example: 0.00125 has digits "125" and exponent -3, giving "0." + "00" + "125".
        text.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
        return text;
    }
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= integerDigits) {
        text += digits + std::string(integerDigits - digits.size(), '0');
    } else {
        // Example: 12.5 has digits "125" and exponent 1, giving two integer digits, "12.5".
        text.append(digits, 0, integerDigits).append(".").append(digits, integerDigits);
    }
    return text;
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
    // GBK text is written without a mark.
    return {};
}

void appendUtf16(std::string& out, std::string_view utf8, TextEncoding encoding) {
    // Every encoding other than Utf16Le is written big-endian.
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
            // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
            // three, 0x07 for four.
            code = lead & (0xFFu >> (length + 1));
            for (std::size_t i = 1; i < length; ++i)
                code = (code << 6) | (byteAt(utf8, i) & 0x3Fu);
        } else {
            // A malformed byte becomes U+FFFD and uses up exactly one byte.
            length = 1;
        }
        if (code >= 0x10000) {
            // Example: U+1F600 minus 0x10000 is 0xF600, which gives the pair D83D DE00.
            code -= 0x10000;
            unit(0xD800 + (code >> 10));
            unit(0xDC00 + (code & 0x3FF));
        } else {
            unit(code);
        }
        utf8.remove_prefix(length);
    }
}

std::string numberItem(double value) {
    // Non-negative values, -0 included, get a leading blank in the place of a sign, and every item
    // ends in a blank: 65 gives " 65 ", and -3 gives "-3 ".
    std::string item = std::signbit(value) && value != 0 ? "" : " ";
    item += numberText(value);
    item += ' ';
    return item;
}

}  // namespace tesmoro
