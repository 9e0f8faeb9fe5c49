// Numbers as the engine reads and writes them: the lenient reading of a tag's minutes
// and of the length boxes, the strict reading of seconds and hundredths, and the
// shortest decimal text of a value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesmoro {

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

}  // namespace tesmoro
