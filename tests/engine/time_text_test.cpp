// Times in hundredths: rounded from exact times, and written as the program's texts.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/time_text.h"

namespace tesmoro {
namespace {

// Ticks over a per-second unit become hundredths, rounded half up for negatives too, so -0.5 goes
// to 0 and -1.5 to -1. For example, 221/44100 s is about 0.501 hundredths and gives 1, while 220
// ticks is about 0.499 and gives 0. The result stays right when ticks times 100 overflows 64 bits.
// A negative unit keeps its sign, and a unit of 0 gives 0.
TEST(HundredthsOf, RoundsHalfUp) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* name;
        ExactTime time;
        std::int64_t expected;
    } cases[] = {
        {"zero", {0, 44100}, 0},
        {"a whole second", {44100, 44100}, 100},
        {"just below half a hundredth", {220, 44100}, 0},
        {"half a hundredth goes up", {1, 200}, 1},
        {"just above half a hundredth", {221, 44100}, 1},
        {"one and a half hundredths go up", {3, 200}, 2},
        {"a third of a second", {1, 3}, 33},
        {"two thirds of a second", {2, 3}, 67},
        {"half an hour of MP3 time stamps", {1800LL * 14112000, 14112000}, 180000},
        {"a sample before 29:41.7", {(29 * 60 + 41) * 44100 + 30870 - 1, 44100}, 178170},
        {"ticks whose hundredfold leaves 64 bits", {kMax, 1000}, kMax / 10 + 1},
        {"minus half a hundredth goes up to 0", {-1, 200}, 0},
        {"minus one and a half hundredths go up to -1", {-3, 200}, -1},
        {"minus a third of a hundredth", {-1, 300}, 0},
        {"a negative unit is read with its sign", {3, -200}, -1},
        {"one CD frame", {1, 75}, 1},
        {"two CD frames", {2, 75}, 3},
        {"11.835 s in milliseconds goes up", {11835, 1000}, 1184},
        {"-0.005 s in milliseconds goes up to 0", {-5, 1000}, 0},
        {"no unit at all", {5, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hundredthsOf(c.time), c.expected);
    }
}

// Each text pads every part to two digits and never cuts one; the tag takes its parts
// as they are, the others a time of 0 and above.
TEST(TimeText, WritesEachFormOfATime) {
    // cutTimeText adds an hour part only from an hour on: 361310 hundredths is 3613.10 s, written
    // 1:00:13.10. signedTimeText puts a minus before a time below 0.
    const struct {
        const char* name;
        std::string text;
        const char* expected;
    } cases[] = {
        {"tag", tagText(1, 2, 3), "[01:02.03]"},
        {"tag past 99 minutes", tagText(123, 4, 0), "[123:04.00]"},
        {"tag of a part below 0", tagText(0, -1, 5), "[00:0-1.05]"},
        {"word timing at 0", wordTimingText(0), "<00:00.00>"},
        {"word timing", wordTimingText(6000 * 9 + 5900 + 99), "<09:59.99>"},
        {"word timing past 99 minutes", wordTimingText(6000 * 100 + 400), "<100:04.00>"},
        {"word timing of many minutes", wordTimingText(6000 * 12345), "<12345:00.00>"},
        {"cut time below an hour", cutTimeText(178170), "29:41.70"},
        {"cut time past an hour", cutTimeText(361310), "1:00:13.10"},
        {"cut time at 0", cutTimeText(0), "00:00.00"},
        {"signed time after the start", signedTimeText(150), "00:01.50"},
        {"signed time before the start", signedTimeText(-150), "-00:01.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
}

// With seconds kept below 60 and hundredths below 100, minutes take all the rest, and
// hundredthsFrom inverts timeParts. The last value, 196602767, is 32767 minutes and 7.67 seconds.
TEST(TimeText, SplitsHundredthsIntoPartsAndBack) {
    for (const std::int64_t hundredths : {0LL, 99LL, 5999LL, 6000LL, 178170LL, 196'602'767LL}) {
        SCOPED_TRACE(hundredths);
        const TimeParts parts = timeParts(hundredths);
        EXPECT_LT(parts.seconds, 60);
        EXPECT_LT(parts.hundredths, 100);
        EXPECT_EQ(hundredthsFrom(parts.minutes, parts.seconds, parts.hundredths), hundredths);
    }
}

}  // namespace
}  // namespace tesmoro
