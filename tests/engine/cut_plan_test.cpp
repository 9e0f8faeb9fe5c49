// Reading where the pieces end: the length's three texts, and a list of times.
#include "engine/cut_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tesmoro {
namespace {

// The hours, minutes and seconds texts as typed.
struct Texts {
    const char* hours;
    const char* minutes;
    const char* seconds;
};

TEST(SegmentLength, IsTheTotalInWholeHundredthsRoundedHalfUp) {
    struct Case {
        const char* name;
        Texts interval;
        std::int64_t hundredths;
    };
    const Case cases[] = {
        {"whole minutes and seconds", {"0", "2", "30"}, 15000},
        {"hours fold into minutes", {"1", "2", "59"}, 377900},
        {"fractional minutes", {"0", "2.5", "0"}, 15000},
        {"90 seconds carry a minute", {"0", "2", "90"}, 21000},
        {"fractional hours", {"0.05", "0", "0"}, 18000},
        {"rounded to the nearest hundredth, half up", {"0", "2", "0.125"}, 12013},
        {"just below a whole minute rounds up to it", {"0", "2", "59.999"}, 18000},
        {"one hundredth", {"0", "2", "0.01"}, 12001},
        {"tiny hours keep their hundredths", {"0.0001", "0", "0"}, 36},
        {"long seconds stay exact", {"0", "0", "1e9"}, 100'000'000'000},
        {"beyond every tag, in seconds", {"0", "0", "1e16"}, kEndlessLength},
        {"beyond every tag", {"1e15", "0", "0"}, kEndlessLength},
        {"far beyond every tag", {"0", "0", "1e20"}, kEndlessLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SegmentLength length =
            readSegmentLength(c.interval.hours, c.interval.minutes, c.interval.seconds);
        EXPECT_TRUE(length.finite);
        EXPECT_EQ(length.hundredths, c.hundredths);
    }
    EXPECT_FALSE(readSegmentLength("1e999", "0", "0").finite);
    EXPECT_FALSE(readSegmentLength("1e306", "0", "0").finite);
}

TEST(CutTimes, ReadsListsOfTimesInHundredths) {
    struct Case {
        const char* text;
        std::vector<std::int64_t> times;
        const char* error;  // the start of the error, or "" when the list reads
    };
    const Case cases[] = {
        {"29:41.7,1:00:13.1", {178170, 361310}, ""},
        {"90", {9000}, ""},
        {"0.005", {1}, ""},
        {"0.004, 1.999", {0, 200}, "time '0.004'"},
        {"1:2:3.456", {372346}, ""},
        {"1:60", {}, "time '1:60': a field after the first is beyond 59"},
        {"0", {}, "time '0': a cut at 0 makes no piece"},
        {"10,5", {}, "time '5' is not later than 00:10.00"},
        {"10,10.001", {}, "time '10.001' is not later than 00:10.00"},
        {"1.2345", {}, "time '1.2345': does not read"},
        {"abc", {}, "time 'abc': does not read"},
        {"1:2:3:4", {}, "time '1:2:3:4': does not read"},
        {"", {}, "time '': does not read"},
        {"10,", {}, "time '': does not read"},
        {"-5", {}, "time '-5': does not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CutTimeReading reading = readCutTimes(c.text);
        if (*c.error == '\0') {
            EXPECT_EQ(reading.error, "");
            EXPECT_EQ(reading.times, c.times);
        } else {
            EXPECT_TRUE(reading.error.starts_with(c.error)) << reading.error;
            EXPECT_TRUE(reading.times.empty());
        }
    }
}

}  // namespace
}  // namespace tesmoro
