/*
 * Reads and writes the engine's numbers. lenientNumber() drops blanks, measures the numeric
 * beginning with plainNumberLength(), reads plain whole digits directly and otherwise trims the
 * text to a form from_chars reads and passes it to parseDecimal(). strictInteger(text) takes only
 * texts that isPlainNumber() accepts, reads them with lenientNumber() and rounds them with
 * strictInteger(double), so the strict and lenient readings agree. numberText() writes a double as
 * decimal text, and numberItem() frames that text with blanks for a printed line.
 */
#include "engine/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/time_text.h"  // isDigit

namespace tesmoro {

namespace {

// Length of the beginning of `text` of the form [+-]digits[.digits]; `digits` counts
// the digits on both sides of the point.
std::size_t plainNumberLength(std::string_view text, std::size_t& digits) {
    // A sign counts in the returned length but not in `digits`, so "+" alone gives length 1 and no
    // digits, which every caller treats as no number.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    digits = 0;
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
    // from_chars takes no leading plus sign, so the sign is removed here and put back on the
    // result; thus "-1e400" gives minus infinity and a negative underflow gives -0.0.
    const bool negative = !text.empty() && text.front() == '-';
    std::string_view unsigned_text = text;
    if (!unsigned_text.empty() && (unsigned_text.front() == '-' || unsigned_text.front() == '+')) {
        unsigned_text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Out of range: decide between overflow and underflow from the decimal exponent.
        long long exponent = 0;
        bool seenNonZero = false;
        bool inFraction = false;
        long long magnitude = 0;  // position of the first nonzero digit relative to the point
        // `magnitude` ends as the count of whole digits from the first nonzero one, or as minus
        // the count of zeros between the point and the first nonzero digit: "123e400" gives 3,
        // "0.001e-400" gives -2.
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
        // The digit loop stopped at a character that is neither a digit nor a point; in the text
        // lenientNumber() builds, that can only be the E or e of an exponent.
        if (i < unsigned_text.size()) {  // exponent part
            ++i;
            bool expNegative = false;
            if (i < unsigned_text.size() && (unsigned_text[i] == '-' || unsigned_text[i] == '+')) {
                expNegative = unsigned_text[i] == '-';
                ++i;
            }
            for (; i < unsigned_text.size(); ++i) {
                // Accumulation stops once the exponent reaches 100000000, far beyond any double's
                // range, so a long run of exponent digits cannot overflow.
                if (exponent < 100000000)
                    exponent = exponent * 10 + (unsigned_text[i] - '0');
            }
            if (expNegative)
                exponent = -exponent;
        }
        // The sum is the value's decimal order: "123e400" gives 3 + 400 = 403, which means
        // overflow and infinity, while "0.001e-400" gives -402, which means underflow and zero.
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

}  // namespace

double lenientNumber(std::string_view text) {
    std::string packed;
    packed.reserve(text.size());
    // Only blanks, tabs and line feeds are dropped, so "1 5" reads as 15, but a carriage return
    // ends the number.
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\n')
            packed.push_back(c);
    }
    // Longest beginning of the form [+-]digits[.digits][(E|e)[+-]digits].
    std::size_t digits = 0;
    const std::size_t i = plainNumberLength(packed, digits);
    // No digit at all ("", "abc", "+", ".") reads as 0.
    if (digits == 0)
        return 0;
    // Most texts are a few plain digits ("05", " 65 "): no need for a general parse.
    if (digits == i && digits <= 15 &&
        (i == packed.size() || !(packed[i] == 'E' || packed[i] == 'e'))) {
        // digits == i means no sign or point was taken. Up to 15 digits fit a long long without
        // overflow and convert to double exactly, so "05" gives 5 here, while "5e2" takes the
        // general path.
        long long whole = 0;
        for (std::size_t k = 0; k < i; ++k)
            whole = whole * 10 + (packed[k] - '0');
        return static_cast<double>(whole);
    }
    std::size_t end = i;
    // An E counts only when at least one digit follows its optional sign: "1e1" gives 10, while
    // "1e" and "1e+" read as 1.
    if (i < packed.size() && (packed[i] == 'E' || packed[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < packed.size() && (packed[j] == '+' || packed[j] == '-'))
            ++j;
        const std::size_t exponentStart = j;
        while (j < packed.size() && isDigit(packed[j]))
            ++j;
        if (j > exponentStart)
            end = j;
    }
    std::string number = packed.substr(0, end);
    // from_chars wants digits before an exponent and no trailing point: "5." is 5, ".5" 0.5.
    const std::size_t point = number.find('.');
    if (point != std::string::npos) {
        // The character before the point may be a sign: "-.5" becomes "-0.5", and "5.e3" loses its
        // point and becomes "5e3".
        const bool digitBefore = point > 0 && isDigit(number[point - 1]);
        const bool digitAfter = point + 1 < number.size() && isDigit(number[point + 1]);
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
    // std::round sends halves away from zero, so an exact half is halved, rounded and doubled
    // instead: 2.5 gives 2*round(1.25) = 2, 3.5 gives 4, -2.5 gives -2.
    if (std::fabs(value - std::trunc(value)) == 0.5)
        rounded = 2.0 * std::round(value / 2.0);
    // An infinity also reaches this check, because its fraction test yields NaN and never 0.5, and
    // it fails the range check; so does 32767.5, which rounds to the even 32768.
    if (rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

bool isPlainNumber(std::string_view text) {
    // Only spaces are trimmed, unlike in lenientNumber(): a tab beside the number stops
    // plainNumberLength() short of the end, so the text is not plain.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // The whole rest must be [+-]digits[.digits] with at least one digit.
    std::size_t digits = 0;
    const std::size_t i = plainNumberLength(text, digits);
    return digits != 0 && i == text.size();
}

std::optional<std::int16_t> strictInteger(std::string_view text) {
    if (!isPlainNumber(text))
        return std::nullopt;
    // A plain number holds no blanks, so lenientNumber() reads exactly the number that matched;
    // "99999999999999999999" passes here, reads as 1e20 and then fails the range check.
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
    // Whole values under 10^15 are exact in a long long and print as plain digits: 65.0 gives "65"
    // and -1.0 gives "-1".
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
    // The mantissa digits are gathered without the sign and point, and trailing zeros are trimmed:
    // 0.5 is "5.00000000000000e-01", which gives digits "5" and exponent -1.
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i) {
        if (scientific[i] != '.')
            digits.push_back(scientific[i]);
    }
    int exponent = 0;
    // from_chars for an int accepts a minus sign but not a plus, so a '+' after the e is skipped.
    std::from_chars(scientific.data() + ePos + 1 + (scientific[ePos + 1] == '+' ? 1 : 0),
                    scientific.data() + scientific.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string text = negative ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        // Too large or too small for plain digits: 1E+15, 1.5E-07.
        text += digits.substr(0, 1);
        if (digits.size() > 1)
            text.append(".").append(digits, 1);
        const int magnitude = exponent < 0 ? -exponent : exponent;
        text.append(exponent < 0 ? "E-" : "E+");
        // The exponent always has at least two digits: -7 is written E-07 and 15 is written E+15.
        if (magnitude < 10)
            text.push_back('0');
        text.append(std::to_string(magnitude));
        return text;
    }
    // A negative exponent puts -exponent-1 zeros after "0.": 1/3 gives "0.333333333333333", and
    // 1.5e-5 gives "0.000015".
    if (exponent < 0) {
        text.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
        return text;
    }
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    // Rounding to 15 digits can remove the fraction: 99999999999999.99 rounds to digits "1" with
    // exponent 14, which pads to "100000000000000". 123.456 gives digits "123456", split after 3
    // digits.
    if (digits.size() <= integerDigits) {
        text += digits + std::string(integerDigits - digits.size(), '0');
    } else {
        text.append(digits, 0, integerDigits).append(".").append(digits, integerDigits);
    }
    return text;
}

std::string numberItem(double value) {
    // A negative value gets its minus from numberText(), so only other values get the leading
    // blank; -0 counts as non-negative here and gives " 0 ".
    std::string item = std::signbit(value) && value != 0 ? "" : " ";
    item += numberText(value);
    item += ' ';
    return item;
}

}  // namespace tesmoro
