/*
 * Tests the number helpers. lenientNumber reads the longest numeric beginning of a text and gives
 * 0 when there is none. strictInteger accepts only a plain number and rounds half to even into
 * int16. numberText and numberItem write the shortest decimal, numberItem with padding.
 * isPlainNumber tells plain numbers from other text. The round-trip test ties the writers back to
 * the readers for every 16-bit integer.
 */
#include "engine/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tesmoro {
namespace {

TEST(LenientNumber, ReadsTheLongestNumericBeginning) {
    struct Case {
        std::string text;
        double expected;
    };
    // Whitespace inside is skipped: "1 5" gives 15, "\t4\n2" gives 42. Reading stops at the first
    // other character: "1,5" gives 1, "1.2.3" gives 1.2. An exponent with no digits is dropped, so
    // "1e+" gives 1. Underflow, as in "1e-400", gives 0.
    const Case cases[] = {
        {"", 0},     {"30", 30},    {" 0 ", 0},     {"1 5", 15},   {" 65 ", 65},   {"2.5", 2.5},
        {".5", 0.5}, {"5.", 5},     {"1.2.3", 1.2}, {"-1", -1},    {"+5", 5},      {"1e1", 10},
        {"0a", 0},   {"1a", 1},     {"0:", 0},      {"1,5", 1},    {"abc", 0},     {"-", 0},
        {".", 0},    {"-.5", -0.5}, {"1e", 1},      {"1e+", 1},    {"2E-1x", 0.2}, {"\t4\n2", 42},
        {"Ch", 0},   {"1:", 1},     {"007", 7},     {"1e-400", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        EXPECT_DOUBLE_EQ(lenientNumber(c.text), c.expected);
    }
}

TEST(LenientNumber, GivesInfinityBeyondDoubleRange) {
    EXPECT_EQ(lenientNumber("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(lenientNumber("-1e999"), -std::numeric_limits<double>::infinity());
    // Four hundred nines exceed the double range and give infinity, not a failure.
    EXPECT_EQ(lenientNumber(std::string(400, '9')), std::numeric_limits<double>::infinity());
}

TEST(StrictInteger, AcceptsOnlyPlainNumbersAndRoundsHalfToEven) {
    struct Case {
        std::string text;
        std::optional<std::int16_t> expected;
    };
    // Only spaces may surround the number; a tab, an exponent or a second sign refuses it. Halves
    // go to even: 2.5 gives 2, 3.5 gives 4, -1.5 gives -2. 32767.5 would round to 32768, out of
    // range, so it is refused.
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

TEST(StrictInteger, RoundsRealsHalfToEvenWithinSixteenBits) {
    EXPECT_EQ(strictInteger(60.5), 60);
    EXPECT_EQ(strictInteger(61.5), 62);
    // -32768.5 rounds to the even -32768, which still fits.
    EXPECT_EQ(strictInteger(-32768.5), -32768);
    EXPECT_EQ(strictInteger(32767.5), std::nullopt);
    // NaN and infinity have no integer and are refused.
    EXPECT_EQ(strictInteger(std::nan("")), std::nullopt);
    EXPECT_EQ(strictInteger(std::numeric_limits<double>::infinity()), std::nullopt);
}

TEST(NumberText, WritesTheShortestDecimal) {
    struct Case {
        double value;
        std::string text;
        std::string item;
    };
    // numberItem pads with a space on both sides, except that a minus sign takes the place of the
    // leading space. Up to fifteen significant digits are kept. (3 - 4.2) + 2.1 still prints as
    // 0.9. Large and small values use an E form with a sign and at least two exponent digits.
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
    // ASSERT stops at the first mismatch rather than reporting up to 65536 failures.
    for (int k = -32768; k <= 32767; ++k) {
        ASSERT_EQ(lenientNumber(numberText(k)), k);
        ASSERT_EQ(strictInteger(lenientNumber(numberItem(k))), k);
    }
}

TEST(IsPlainNumber, TellsNumbersOfAnySizeFromOtherText) {
    for (const char* number : {"5", " 05 ", "+5", "-5", "5.", ".5", "99999", "-1.5"})
        EXPECT_TRUE(isPlainNumber(number)) << number;
    for (const char* text : {"", "  ", "1a", "ru", "5:", "1 2", "1e1", ".", "-", "+-5"})
        EXPECT_FALSE(isPlainNumber(text)) << text;
}

}  // namespace
}  // namespace tesmoro
