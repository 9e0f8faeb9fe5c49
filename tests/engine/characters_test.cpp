/*
 * Tests of the text routines: converting UTF-8 into either UTF-16 byte order, writing and reading
 * single UTF-8 code points, counting characters in GBK and UTF-8, and CharText, which addresses
 * the characters of a text by position. Bytes that form no character are expected to count as one
 * character each.
 */
#include "engine/characters.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tesmoro {
namespace {

TEST(Utf16, WritesEachCharacterInTheChosenForm) {
    struct Case {
        const char* name;
        std::string utf8;
        // Only the little-endian form is written out; the big-endian expectation is built by
        // swapping each byte pair.
        std::string little;  // UTF-16 LE; big endian swaps each pair
    };
    const Case cases[] = {
        {"ascii and line end", "[a]\r\n", std::string("[\0a\0]\0\r\0\n\0", 10)},
        {"chinese", "\xE4\xBD\xA0", "\x60\x4F"},
        {"beyond U+FFFF as a surrogate pair", "\xF0\x9F\x8E\xB5", "\x3C\xD8\xB5\xDF"},
        {"two bytes", "\xC3\xA9", std::string("\xE9\0", 2)},
        {"stray byte", "\xFF", "\xFD\xFF"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string little;
        appendUtf16(little, c.utf8, TextEncoding::Utf16Le);
        EXPECT_EQ(little, c.little);
        std::string big;
        appendUtf16(big, c.utf8, TextEncoding::Utf16Be);
        std::string swapped = c.little;
        // Swaps bytes two at a time; for the empty case the loop does nothing.
        for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        EXPECT_EQ(big, swapped);
    }
    EXPECT_EQ(byteOrderMark(TextEncoding::Utf16Le), "\xFF\xFE");
    EXPECT_EQ(byteOrderMark(TextEncoding::Utf16Be), "\xFE\xFF");
    EXPECT_EQ(byteOrderMark(TextEncoding::Utf8), "\xEF\xBB\xBF");
    EXPECT_EQ(byteOrderMark(TextEncoding::Gbk), "");
}

// The shortest form at each boundary of the lengths; each result is one well-formed
// character to characterLength(), and comes back as the same code point in UTF-16.
TEST(Utf8, WritesEachCodePointInItsShortestForm) {
    // Each case is checked four ways: writing, counting, reading and the trip through UTF-16.
    struct Case {
        char32_t code;
        std::string utf8;
    };
    const Case cases[] = {
        {U'\0', std::string(1, '\0')},
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x4F60, "\xE4\xBD\xA0"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F3B5, "\xF0\x9F\x8E\xB5"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.code));
        // Starting from "x" checks that appendUtf8 adds to the string rather than replacing it.
        std::string utf8 = "x";
        appendUtf8(utf8, c.code);
        EXPECT_EQ(utf8, "x" + c.utf8);
        EXPECT_EQ(characterLength(c.utf8, TextEncoding::Utf8), c.utf8.size());
        // The trailing continuation byte must not be taken into the character, so the length read
        // equals the encoded length exactly.
        const Utf8Character read = decodeUtf8(c.utf8 + "\x80");
        EXPECT_EQ(read.code, c.code);
        EXPECT_EQ(read.length, c.utf8.size());
        std::string utf16;
        appendUtf16(utf16, c.utf8, TextEncoding::Utf16Be);
        char32_t back = 0;
        // Two bytes hold one UTF-16 unit; anything longer must be a surrogate pair of four bytes.
        if (utf16.size() == 2) {
            back = static_cast<char32_t>(static_cast<unsigned char>(utf16[0]) << 8 |
                                         static_cast<unsigned char>(utf16[1]));
        } else {
            ASSERT_EQ(utf16.size(), 4u);
            const auto unit = [&utf16](std::size_t at) {
                return static_cast<char32_t>(static_cast<unsigned char>(utf16[at]) << 8 |
                                             static_cast<unsigned char>(utf16[at + 1]));
            };
            // Rebuilds the code point from the high and low units; for 0x10000 the units are D800
            // and DC00, giving 0x10000 + 0 + 0.
            back = 0x10000 + ((unit(0) - 0xD800) << 10) + (unit(2) - 0xDC00);
        }
        EXPECT_EQ(back, c.code);
    }
}

// Each of these starts with no well-formed character, so it is read a byte at a time.
TEST(Utf8, RefusesSequencesThatAreNotCharacters) {
    const char* const cases[] = {
        "",
        "\x80",              // a continuation byte leads nothing
        "\xC0\xAF",          // overlong "/"
        "\xE0\x9F\xBF",      // overlong U+07FF
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF5\x80\x80\x80",  // a lead byte of no form
        "\xE4\xBD",          // cut short
        "\xE4\x41\xA0",      // broken by an ASCII byte
    };
    for (const char* bytes : cases) {
        SCOPED_TRACE(bytes);
        // A length of 0 marks input that does not start with a well-formed character.
        EXPECT_EQ(decodeUtf8(bytes).length, 0u);
    }
}

TEST(CharacterLength, CutsGbkAndUtf8IntoCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        std::size_t count;
    };
    // Each GBK lead byte followed by a valid trail counts as one character; a lead with no trail
    // or a bad trail, and any malformed UTF-8, count one character per byte.
    const Case cases[] = {
        {"gbk pair", "\xC4\xE3\xBA\xC3", TextEncoding::Gbk, 2},
        {"gbk trail 40..7E", "\x81\x40", TextEncoding::Gbk, 1},
        {"gbk trail is ]", "\x81]", TextEncoding::Gbk, 1},
        {"gbk lone lead at end", "a\x81", TextEncoding::Gbk, 2},
        {"gbk lead with bad trail", "\x81\x7F", TextEncoding::Gbk, 2},
        {"gbk byte FF alone", "\xFF\xFF", TextEncoding::Gbk, 2},
        {"gbk reads a utf-8 mark as two characters", "\xEF\xBB\xBF[", TextEncoding::Gbk, 2},
        {"utf-8 chinese", "\xE4\xBD\xA0\xE5\xA5\xBD", TextEncoding::Utf8, 2},
        {"utf-8 four bytes", "\xF0\x9F\x8E\xB5", TextEncoding::Utf8, 1},
        {"utf-8 truncated", "\xE4\xBD", TextEncoding::Utf8, 2},
        {"utf-8 overlong", "\xC0\xAF", TextEncoding::Utf8, 2},
        {"utf-8 surrogate", "\xED\xA0\x80", TextEncoding::Utf8, 3},
        {"utf-8 stray continuation",
         "\x80"
         "a",
         TextEncoding::Utf8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(characterCount(c.bytes, c.encoding), c.count);
    }
}

// Positions run from 1; position 0 and positions past the end give empty results, and mid stops at
// the end of the text instead of failing.
TEST(CharText, AddressesCharactersFromOne) {
    const std::string bytes =
        "a\xC4\xE3"
        "bc";  // a, 你, b, c
    const CharText text(bytes, TextEncoding::Gbk);
    EXPECT_EQ(text.size(), 4u);
    EXPECT_EQ(text.at(2), "\xC4\xE3");
    EXPECT_TRUE(text.is(3, 'b'));
    EXPECT_EQ(text.at(0), "");
    EXPECT_EQ(text.at(5), "");
    EXPECT_EQ(text.mid(2, 2),
              "\xC4\xE3"
              "b");
    EXPECT_EQ(text.mid(3, 10), "bc");
    EXPECT_EQ(text.mid(9, 2), "");
    EXPECT_EQ(text.from(4), "c");
    EXPECT_EQ(text.from(5), "");
    // Position 0 is before the text, as past its end: nothing, and no failure.
    EXPECT_EQ(text.from(0), "");
    EXPECT_EQ(text.mid(0, 1), "");
}

}  // namespace
}  // namespace tesmoro
