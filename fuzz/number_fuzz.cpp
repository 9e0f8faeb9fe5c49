// Fuzz target: the number conventions lenientNumber, strictInteger, numberText and
// numberItem.
//
// The input bytes are read three ways: as a text for lenientNumber and strictInteger,
// their first two bytes as a 16-bit whole number, and their first eight as a double;
// the numbers go through numberText and back. Each result is compared with a
// reference worked out here from the rules, not with the engine's own code.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "engine/numbers.h"
#include "engine/time_text.h"
#include "fuzz/fuzz_check.h"

namespace {

using tesmoro::isDigit;
using tesmoro::lenientNumber;
using tesmoro::numberItem;
using tesmoro::numberText;
using tesmoro::strictInteger;

std::size_t skipDigits(std::string_view text, std::size_t i) {
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i;
}

// The longest beginning [+-]digits[.digits][(E|e)[+-]digits] of the text once blanks,
// tabs and line feeds are gone; empty when it holds no digit before the exponent.
std::string numericBeginning(std::string_view text) {
    std::string packed;
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\n')
            packed.push_back(c);
    }
    std::size_t i = 0;
    if (i < packed.size() && (packed[i] == '+' || packed[i] == '-'))
        ++i;
    const std::size_t integerEnd = skipDigits(packed, i);
    bool anyDigit = integerEnd > i;
    i = integerEnd;
    if (i < packed.size() && packed[i] == '.') {
        const std::size_t fractionEnd = skipDigits(packed, i + 1);
        anyDigit = anyDigit || fractionEnd > i + 1;
        i = fractionEnd;
    }
    if (!anyDigit)
        return {};
    if (i < packed.size() && (packed[i] == 'E' || packed[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < packed.size() && (packed[j] == '+' || packed[j] == '-'))
            ++j;
        const std::size_t exponentEnd = skipDigits(packed, j);
        // "1e" and "1e+" are the number 1 followed by other text.
        if (exponentEnd > j)
            i = exponentEnd;
    }
    return packed.substr(0, i);
}

void checkLenientNumber(std::string_view text) {
    const double value = lenientNumber(text);
    const std::string number = numericBeginning(text);
    if (number.empty()) {
        TESMORO_FUZZ_REQUIRE(value == 0);
        return;
    }
    // The C library's correctly rounded conversion is the reference ("5." and ".5"
    // included). Below the smallest normal double the engine may read 0 where strtod
    // keeps a subnormal; beyond the largest, both give an infinity.
    const double expected = std::strtod(number.c_str(), nullptr);
    if (std::fabs(expected) < DBL_MIN) {
        TESMORO_FUZZ_REQUIRE(value == expected || value == 0);
    } else {
        TESMORO_FUZZ_REQUIRE(value == expected);
    }
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Blanks, then [+-]digits[.digits] with at least one digit in all, then blanks.
bool isPlainNumber(std::string_view text) {
    text = trimBlanks(text);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t end = skipDigits(text, i);
    std::size_t digits = end - i;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fractionEnd = skipDigits(text, end + 1);
        digits += fractionEnd - end - 1;
        end = fractionEnd;
    }
    return digits > 0 && end == text.size();
}

struct ExactRounding {
    bool known = false;                 // false: too many digits to work out exactly here
    std::optional<std::int16_t> value;  // empty: outside 16 bits
};

// Half-to-even rounding of a plain number of at most 15 digits, done in whole-number
// arithmetic on its decimal digits. With so few digits the double a text converts to
// lies on the same side of every half-way point as the decimal value itself.
ExactRounding roundExactly(std::string_view text) {
    text = trimBlanks(text);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    long long digits = 0;
    long long scale = 1;
    int count = 0;
    bool inFraction = false;
    for (const char c : text) {
        if (c == '.') {
            inFraction = true;
            continue;
        }
        if (++count > 15)
            return {};
        digits = digits * 10 + (c - '0');
        if (inFraction)
            scale *= 10;
    }
    long long whole = digits / scale;
    const long long twiceRest = (digits % scale) * 2;
    if (twiceRest > scale || (twiceRest == scale && whole % 2 != 0))
        ++whole;
    if (negative)
        whole = -whole;
    ExactRounding result;
    result.known = true;
    if (whole >= -32768 && whole <= 32767)
        result.value = static_cast<std::int16_t>(whole);
    return result;
}

void checkStrictIntegerText(std::string_view text) {
    const std::optional<std::int16_t> value = strictInteger(text);
    if (!isPlainNumber(text)) {
        TESMORO_FUZZ_REQUIRE(!value);
        return;
    }
    TESMORO_FUZZ_REQUIRE(value == strictInteger(lenientNumber(text)));
    const ExactRounding exact = roundExactly(text);
    if (exact.known)
        TESMORO_FUZZ_REQUIRE(value == exact.value);
}

// -digits[.digits][E±dd]: no leading zero before other digits, no trailing zero in a
// fraction, and one nonzero digit before the point of an exponent form.
bool hasNumberTextForm(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const std::size_t integerStart = i;
    i = skipDigits(text, i);
    const std::size_t integerDigits = i - integerStart;
    if (integerDigits == 0 || (integerDigits > 1 && text[integerStart] == '0'))
        return false;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionEnd = skipDigits(text, i + 1);
        if (fractionEnd == i + 1 || text[fractionEnd - 1] == '0')
            return false;
        i = fractionEnd;
    }
    if (i < text.size() && text[i] == 'E') {
        if (integerDigits != 1 || text[integerStart] == '0')
            return false;
        if (i + 1 >= text.size() || (text[i + 1] != '+' && text[i + 1] != '-'))
            return false;
        const std::size_t exponentEnd = skipDigits(text, i + 2);
        if (exponentEnd - (i + 2) < 2)
            return false;
        i = exponentEnd;
    }
    return i == text.size();
}

// Digits from the first nonzero one to the last nonzero one, before any exponent.
std::size_t significantDigits(std::string_view text) {
    text = text.substr(0, text.find('E'));
    std::string digits;
    for (const char c : text) {
        if (isDigit(c))
            digits.push_back(c);
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    return digits.find_last_not_of('0') - first + 1;
}

void checkWholeNumber(std::int16_t k) {
    const std::string text = numberText(k);
    TESMORO_FUZZ_REQUIRE(text == std::to_string(k));
    TESMORO_FUZZ_REQUIRE(lenientNumber(text) == k);
    TESMORO_FUZZ_REQUIRE(strictInteger(text) == k);
    TESMORO_FUZZ_REQUIRE(strictInteger(static_cast<double>(k)) == k);
    const std::string item = numberItem(k);
    TESMORO_FUZZ_REQUIRE(item == (k < 0 ? "" : " ") + text + " ");
    // A number item of the scratch file reloads as the same minutes.
    TESMORO_FUZZ_REQUIRE(strictInteger(lenientNumber(item)) == k);
}

void checkReal(double value) {
    // Half to even is the default rounding mode, which nearbyint uses.
    const double rounded = std::nearbyint(value);
    std::optional<std::int16_t> expected;
    if (rounded >= -32768.0 && rounded <= 32767.0)
        expected = static_cast<std::int16_t>(rounded);
    TESMORO_FUZZ_REQUIRE(strictInteger(value) == expected);

    const std::string text = numberText(value);
    const std::string item = numberItem(value);
    // Not-a-number and the infinities only have to come through without harm.
    if (!std::isfinite(value))
        return;
    TESMORO_FUZZ_REQUIRE(hasNumberTextForm(text));
    if (value < 0) {
        TESMORO_FUZZ_REQUIRE(text.front() == '-' && item == text + " ");
    } else {
        TESMORO_FUZZ_REQUIRE(item == " " + text + " ");
    }
    const double back = lenientNumber(text);
    TESMORO_FUZZ_REQUIRE(lenientNumber(item) == back);

    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        TESMORO_FUZZ_REQUIRE(text == std::to_string(static_cast<long long>(value)));
        TESMORO_FUZZ_REQUIRE(back == value);
        return;
    }
    TESMORO_FUZZ_REQUIRE(significantDigits(text) <= 15);
    // Rounding to 15 significant digits moves a value by at most 5e-15 of itself; the
    // read-back adds one more rounding of the double.
    const double tolerance = std::fabs(value) * 6e-15;
    if (std::isinf(back)) {
        // Only the largest doubles round up past the range.
        TESMORO_FUZZ_REQUIRE(std::signbit(back) == std::signbit(value) &&
                             std::fabs(value) >= DBL_MAX * (1 - 6e-15));
    } else if (std::fabs(value) < DBL_MIN * (1 + 6e-15)) {
        // Near and below the smallest normal double the text may read back as 0.
        TESMORO_FUZZ_REQUIRE(back == 0 || std::fabs(back - value) <= tolerance + DBL_TRUE_MIN);
    } else {
        TESMORO_FUZZ_REQUIRE(std::fabs(back - value) <= tolerance);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkLenientNumber(text);
    checkStrictIntegerText(text);
    checkReal(lenientNumber(text));
    if (size >= sizeof(std::int16_t)) {
        std::int16_t k = 0;
        std::memcpy(&k, data, sizeof k);
        checkWholeNumber(k);
    }
    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        checkReal(value);
    }
    return 0;
}
