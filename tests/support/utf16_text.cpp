/*
 * Widens ASCII text to UTF-16 by pairing each byte with a zero byte, in the chosen byte order.
 */
#include "tests/support/utf16_text.h"

namespace tesmoro::testing {

std::string utf16le(std::string_view ascii) {
    std::string units;
    for (const char c : ascii) {
        units.push_back(c);
        units.push_back('\0');
    }
    return units;
}

std::string utf16be(std::string_view ascii) {
    std::string units;
    for (const char c : ascii) {
        units.push_back('\0');
        units.push_back(c);
    }
    return units;
}

}  // namespace tesmoro::testing
