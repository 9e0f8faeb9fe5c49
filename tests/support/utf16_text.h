// ASCII text as UTF-16 code units, for inputs the tests build by hand.
#pragma once

#include <string>
#include <string_view>

namespace tesmoro::testing {

/// UTF-16 little endian of ASCII text, without a mark: each byte followed by a zero.
std::string utf16le(std::string_view ascii);

/// UTF-16 big endian of ASCII text, without a mark: each byte after a zero.
std::string utf16be(std::string_view ascii);

}  // namespace tesmoro::testing
