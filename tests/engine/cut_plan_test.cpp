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
    // Hours, minutes and seconds are added before rounding. 1 h 2 min 59 s is 3779 s, or 377900. 2
    // min 0.125 s is 12012.5 hundredths, which rounds half up to 12013. 0.0001 h is 0.36 s, so 36.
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
        // Lengths capped at kEndlessLength still count as finite; only the two texts below give a
        // length that is not.
        EXPECT_TRUE(length.finite);
        EXPECT_EQ(length.hundredths, c.hundredths);
    }
    EXPECT_FALSE(readSegmentLength("1e999", "0", "0").finite);
    // 1e306 hours would be about 3.6e311 hundredths, past the largest double, unlike 1e15 hours,
    // which still caps to kEndlessLength.
    EXPECT_FALSE(readSegmentLength("1e306", "0", "0").finite);
}

TEST(CutTimes, ReadsListsOfTimesInHundredths) {
    using Kind = CutTimeFault::Kind;
    struct Case {
        const char* text;
        std::vector<std::int64_t> times;
        Kind fault;        // Kind::None when the list reads
        const char* item;  // the time at fault
    };
    // 29:41.7 is 1781.7 s, so 178170. 0.005 s is half a hundredth and rounds up to 1. 10.001
    // rounds to 1000, so it is not later than 10. Seconds take at most three decimals, so 1.2345
    // does not read.
    const Case cases[] = {
        {"29:41.7,1:00:13.1", {178170, 361310}, Kind::None, ""},
        {"90", {9000}, Kind::None, ""},
        {"0.005", {1}, Kind::None, ""},
        {"0.004, 1.999", {0, 200}, Kind::Zero, "0.004"},
        {"1:2:3.456", {372346}, Kind::None, ""},
        {"1:60", {}, Kind::FieldBeyond59, "1:60"},
        {"0", {}, Kind::Zero, "0"},
        {"10,5", {}, Kind::NotLater, "5"},
        {"10,10.001", {}, Kind::NotLater, "10.001"},
        {"1.2345", {}, Kind::Unread, "1.2345"},
        {"abc", {}, Kind::Unread, "abc"},
        {"1:2:3:4", {}, Kind::Unread, "1:2:3:4"},
        {"", {}, Kind::Unread, ""},
        {"10,", {}, Kind::Unread, ""},
        {"-5", {}, Kind::Unread, "-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CutTimeReading reading = readCutTimes(c.text);
        EXPECT_EQ(reading.fault.kind, c.fault);
        // A failing list must leave times empty, so the times given with a failing case, such as
        // {0, 200}, are never compared.
        if (c.fault == Kind::None) {
            EXPECT_EQ(reading.times, c.times);
        } else {
            EXPECT_EQ(reading.fault.item, c.item);
            EXPECT_TRUE(reading.times.empty());
        }
    }
}

}  // namespace
}  // namespace tesmoro
