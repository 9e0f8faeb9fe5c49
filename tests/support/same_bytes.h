// Byte-for-byte comparison whose failure shows where the bytes part and the bytes
// around that place in hex.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tesmoro::testing {

namespace detail {

inline std::string hexAround(std::string_view bytes, std::size_t offset) {
    constexpr std::size_t kContext = 8;
    const std::size_t from = offset > kContext ? offset - kContext : 0;
    const std::size_t to = std::min(bytes.size(), offset + kContext + 1);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += i == offset ? '[' : ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
        text += i == offset ? ']' : ' ';
    }
    if (offset >= bytes.size())
        text += " [end]";
    return text;
}

}  // namespace detail

/// Success when both are equal; otherwise the first differing offset and the bytes
/// around it in hex.
inline ::testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected) {
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const auto mismatch =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const auto offset = static_cast<std::size_t>(mismatch.first - actual.begin());
    return ::testing::AssertionFailure() << "first difference at offset " << offset << " (actual "
                                         << actual.size() << " bytes, expected " << expected.size()
                                         << ")\n  actual:   " << detail::hexAround(actual, offset)
                                         << "\n  expected: " << detail::hexAround(expected, offset);
}

}  // namespace tesmoro::testing
