// Exact audio times rounded to the hundredths of the lyrics' time tags.
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "engine/audio_tools.h"

namespace tesmoro {
namespace {

// Each time is ticks over ticks per second; for example, 221/44100 s is about 0.501 hundredths and
// rounds to 1, while 220/44100 stays below half and rounds to 0.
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same rule applies to a negative unit: 3 over -200 is -1.5 hundredths, which gives
        // -1.
        EXPECT_EQ(hundredthsOf(c.time), c.expected);
    }
}

}  // namespace
}  // namespace tesmoro
