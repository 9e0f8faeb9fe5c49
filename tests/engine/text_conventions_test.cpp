/*
 * Checks the engine's text helpers case by case: reading numbers leniently and strictly, writing
 * numbers, splitting lines, streaming lines block by block, writing UTF-16, and counting and
 * addressing characters in GBK and UTF-8. Most tests loop over a table of cases under
 * SCOPED_TRACE, so a failing case names its input. Two tests tie helpers together. numberText and
 * numberItem must read back through lenientNumber and strictInteger for every 16-bit integer.
 * LineStream must yield the same lines as splitLines for every block size.
 */
#include "engine/text_conventions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tesmoro {
namespace {

// Blanks anywhere inside are skipped, so "1 5" gives 15 and "\t4\n2" gives 42. Reading stops at
// the first character that cannot continue the number, so "1.2.3" gives 1.2 and "1,5" gives 1. An
// exponent with no digits is dropped, so "1e+" keeps 1. A text with no digits at all gives 0, and
// "1e-400" underflows to 0.
TEST(LenientNumber, ReadsTheLongestNumericBeginning) {
    struct Case {
        std::string text;
        double expected;
    };
    const Case cases[] = {
        {"", 0},     {"30", 30},    {" 0 ", 0},     {"1 5", 15},   {" 65 ", 65},   {"2.5", 2.5},
        {".5", 0.5}, {"5.", 5},     {"1.2.3", 1.2}, {"-1", -1},    {"+5", 5},      {"1e1", 10},
        {"0a", 0},   {"1a", 1},     {"0:", 0},      {"1,5", 1},    {"abc", 0},     {"-", 0},
        {".", 0},    {"-.5", -0.5}, {"1e", 1},      {"1e+", 1},    {"2E-1x", 0.2}, {"\t4\n2", 42},
        {"Ch", 0},   {"1:", 1},     {"007", 7},     {"1e-400", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so decimal results such as 0.2
        // from "2E-1x" compare equal despite binary rounding.
        EXPECT_DOUBLE_EQ(lenientNumber(c.text), c.expected);
    }
}

// Overflow is not an error: a value past the largest double saturates to infinity with its sign,
// and 400 nines in a row do the same.
TEST(LenientNumber, GivesInfinityBeyondDoubleRange) {
    EXPECT_EQ(lenientNumber("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(lenientNumber("-1e999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(lenientNumber(std::string(400, '9')), std::numeric_limits<double>::infinity());
}

// Unlike lenientNumber, blanks are allowed only as spaces at either end ("\t5" fails), with no
// exponent, letter or second sign. The value is rounded half to even (2.5 gives 2, 3.5 gives 4)
// and must then fit int16_t: 32767.5 rounds to 32768 and is rejected, while -32768 fits.
TEST(StrictInteger, AcceptsOnlyPlainNumbersAndRoundsHalfToEven) {
    struct Case {
        std::string text;
        // An empty optional means the text was rejected.
        std::optional<std::int16_t> expected;
    };
    const Case cases[] = {
        {"12", 12},    {"05", 5},          {"5", 5},       {" 5", 5},       {"5 ", 5},
        {"+5", 5},     {"-5", -5},         {"5.", 5},      {".5", 0},       {"1.5", 2},
        {"2.5", 2},    {"3.5", 4},         {"-0.5", 0},    {"-1.5", -2},    {"32767", 32767},
        {"32768", {}}, {"-32768", -32768}, {"-32769", {}}, {"32767.5", {}}, {"", {}},
        {"  ", {}},    {"1a", {}},         {"ab", {}},     {"5:", {}},      {"]l", {}},
        {"1 2", {}},   {"+-5", {}},        {"1.2.3", {}},  {"1e1", {}},     {".", {}},
        {"-", {}},     {"\t5", {}},        {" 65 ", 65},   {"0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        EXPECT_EQ(strictInteger(c.text), c.expected);
    }
}

// The double overload uses the same rounding and range check: -32768.5 rounds to the even -32768
// and fits, while NaN and infinity give no value.
TEST(StrictInteger, RoundsRealsHalfToEvenWithinSixteenBits) {
    EXPECT_EQ(strictInteger(60.5), 60);
    EXPECT_EQ(strictInteger(61.5), 62);
    EXPECT_EQ(strictInteger(-32768.5), -32768);
    EXPECT_EQ(strictInteger(32767.5), std::nullopt);
    EXPECT_EQ(strictInteger(std::nan("")), std::nullopt);
    EXPECT_EQ(strictInteger(std::numeric_limits<double>::infinity()), std::nullopt);
}

// numberItem always adds a trailing space, and a leading one only for values not below zero, so -1
// gives "-1 " and 1 gives " 1 ". Fifteen significant digits at most are written. So 1/3 keeps 15
// threes, and (3 - 4.2) + 2.1, not exactly 0.9 in binary, prints as 0.9. 1e15 and 1.5e-7 take an
// exponent with a sign and at least two digits, while 0.001 does not.
TEST(NumberText, WritesTheShortestDecimal) {
    struct Case {
        double value;
        std::string text;
        std::string item;
    };
    const Case cases[] = {
        {1, "1", " 1 "},
        {65, "65", " 65 "},
        {0, "0", " 0 "},
        {-1, "-1", "-1 "},
        {0.5, "0.5", " 0.5 "},
        {60.5, "60.5", " 60.5 "},
        {-0.5, "-0.5", "-0.5 "},
        {2.5, "2.5", " 2.5 "},
        {1.0 / 3, "0.333333333333333", " 0.333333333333333 "},
        {(3 - 4.2) + 2.1, "0.9", " 0.9 "},
        {32767, "32767", " 32767 "},
        {-32768, "-32768", "-32768 "},
        {123.25, "123.25", " 123.25 "},
        {1e15, "1E+15", " 1E+15 "},
        {2.5e20, "2.5E+20", " 2.5E+20 "},
        {1.5e-7, "1.5E-07", " 1.5E-07 "},
        {0.001, "0.001", " 0.001 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberText(c.value), c.text);
        EXPECT_EQ(numberItem(c.value), c.item);
    }
}

TEST(NumberText, ReadsBackAsTheSameValueForEverySixteenBitInteger) {
    for (int k = -32768; k <= 32767; ++k) {
        // ASSERT rather than EXPECT stops at the first mismatch, so a broken writer reports one
        // value instead of thousands. The padded item, blanks included, must survive both readers
        // unchanged.
        ASSERT_EQ(lenientNumber(numberText(k)), k);
        ASSERT_EQ(strictInteger(lenientNumber(numberItem(k))), k);
    }
}

// CR LF together is one line end, but LF followed by CR is two, with an empty line between. A
// final line end adds no empty line, so "" gives no lines and a lone CR LF gives one empty line.
TEST(SplitLines, EndsLinesAtCrLfCrAndLf) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"no last end", "a\r\nb", {"a", "b"}},
        {"cr only", "a\rb\r", {"a", "b"}},
        {"lf only", "a\nb\n", {"a", "b"}},
        {"crlf then lf", "a\r\n\nb", {"a", "", "b"}},
        {"lf then cr", "a\n\rb", {"a", "", "b"}},
        {"empty last line", "a\r\n\r\n", {"a", ""}},
        {"nothing", "", {}},
        {"lone crlf", "\r\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        // Each view is copied into a string so the result can be compared with the expected
        // vector.
        for (const std::string_view line : splitLines(c.content))
            lines.emplace_back(line);
        EXPECT_EQ(lines, c.lines);
    }
}

// Lines read through blocks of every small size: a block may end between CR and LF,
// or right after a line end, and the lines stay the same.
TEST(LineStream, FindsTheSameLinesWhereverABlockEnds) {
    const std::string contents[] = {
        "a\r\nb\r\n",
        "a\rb\r",
        "a\nb\n",
        "a\r\n\nb",
        "a\n\rb",
        "a\r\n\r\n",
        "\r\n",
        "\r",
        "\n\n",
        "abc",
        "[00:01.00]x\r\n[00:02.00]yz\r\r\n\n",
    };
    for (const std::string& content : contents) {
        // splitLines on the whole content is the reference the stream must match.
        const std::vector<std::string> expected = splitLines(content);
        // Sizes run from 1, a boundary after every byte, to one past the length, where a single
        // block holds everything. In between, a boundary can fall between CR and LF or just after
        // a line end.
        for (std::size_t blockSize = 1; blockSize <= content.size() + 1; ++blockSize) {
            SCOPED_TRACE(::testing::PrintToString(content) + " in blocks of " +
                         std::to_string(blockSize));
            StringSource source(content);
            LineStream stream(source, blockSize);
            std::vector<std::string> lines;
            // A line is built from pieces until one reports lineEnds, and no piece may be longer
            // than the block size.
            while (!stream.atEnd()) {
                std::string line;
                for (;;) {
                    const LineStream::Piece piece = stream.nextPiece();
                    EXPECT_LE(piece.bytes.size(), blockSize);
                    line += piece.bytes;
                    if (piece.lineEnds)
                        break;
                }
                lines.push_back(line);
            }
            EXPECT_EQ(lines, expected);
        }
    }
}

// readLine replaces what line held before ("left over" is gone), and skipLine drops one line. A
// lone CR ends a line like CR LF, and a last line with no end still counts. Once atEnd is true,
// another readLine throws JobFailure.
TEST(LineStream, ReadsSkipsAndFailsPastTheEnd) {
    StringSource source("one\r\ntwo\rthree");
    LineStream stream(source, 4);
    // The facts handed to each call are what the failure reports, so the caller chooses the kind
    // and path that a read past the end names.
    const FailureFacts ended{.kind = FailureKind::ReadScratch, .path = "lrccon.tmp"};
    std::string line = "left over";
    stream.readLine(line, ended);
    EXPECT_EQ(line, "one");
    stream.skipLine(ended);
    stream.readLine(line, ended);
    EXPECT_EQ(line, "three");
    EXPECT_TRUE(stream.atEnd());
    try {
        stream.readLine(line, ended);
        ADD_FAILURE() << "read past the end";
    } catch (const JobFailure& failure) {
        EXPECT_EQ(failure.facts().kind, FailureKind::ReadScratch);
        EXPECT_EQ(failure.facts().path, "lrccon.tmp");
    }
}

// Same grammar as strictInteger but with no range, so 99999 counts as a plain number though it
// does not fit 16 bits.
TEST(IsPlainNumber, TellsNumbersOfAnySizeFromOtherText) {
    for (const char* number : {"5", " 05 ", "+5", "-5", "5.", ".5", "99999", "-1.5"})
        EXPECT_TRUE(isPlainNumber(number)) << number;
    for (const char* text : {"", "  ", "1a", "ru", "5:", "1 2", "1e1", ".", "-", "+-5"})
        EXPECT_FALSE(isPlainNumber(text)) << text;
}

// Each case is checked in both byte orders: the big-endian result must equal the little-endian
// expectation with every byte pair swapped. GBK has no byte order mark, so it gets an empty one.
TEST(Utf16, WritesEachCharacterInTheChosenForm) {
    struct Case {
        const char* name;
        std::string utf8;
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
        // Swapping each two-byte unit turns little-endian into big-endian. The loop bound would
        // leave an odd trailing byte alone, though every case has an even count.
        for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        EXPECT_EQ(big, swapped);
    }
    EXPECT_EQ(byteOrderMark(TextEncoding::Utf16Le), "\xFF\xFE");
    EXPECT_EQ(byteOrderMark(TextEncoding::Utf16Be), "\xFE\xFF");
    EXPECT_EQ(byteOrderMark(TextEncoding::Utf8), "\xEF\xBB\xBF");
    EXPECT_EQ(byteOrderMark(TextEncoding::Gbk), "");
}

// A GBK lead byte joins the next byte only when that byte is a valid trail, ']' included.
// Otherwise, or at the end of the text, the lead counts alone. Malformed UTF-8 counts each
// offending byte as one character, so a truncated three-byte sequence gives 2 and a surrogate
// sequence gives 3.
TEST(CharacterLength, CutsGbkAndUtf8IntoCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        std::size_t count;
    };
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

// Positions count from 1. at() gives an empty text outside 1..size(). mid() clips a length that
// runs past the end and gives empty when it starts past it. But from(0) and mid(0, n) throw
// JobFailure, while at(0) does not.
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
    EXPECT_THROW(text.from(0), JobFailure);
    EXPECT_THROW(text.mid(0, 1), JobFailure);
}

}  // namespace
}  // namespace tesmoro
