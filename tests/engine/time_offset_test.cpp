/*
 * Checks the millisecond offset helpers: reading an offset text, shifting one time in hundredths,
 * and shifting every entry of an EntryTable in place. Two local helpers build a table from rows,
 * filling slots from index 1 with texts t1, t2 and so on. They print it back as
 * minutes:seconds.centis, so each case reads as a before and an after. A shift that pushes minutes
 * beyond 16 bits must fail, naming the input line of the offending row and leaving earlier rows
 * already shifted.
 */
#include "engine/time_offset.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tesmoro {
namespace {

// Blanks are allowed only as spaces at either end. A magnitude too large saturates at
// kLargestOffset with its sign instead of failing.
TEST(TimeOffset, ReadsWholeMillisecondsWithASign) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> cases{
        {"500", 500},
        {"+500", 500},
        {"-200", -200},
        {"0", 0},
        {"  +15  ", 15},
        {"007", 7},
        {"99999999999999999999999", kLargestOffset},
        {"-99999999999999999999999", -kLargestOffset},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"5 0", std::nullopt},
        {"+-5", std::nullopt},
        {"5ms", std::nullopt},
        {"\t5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(offsetMilliseconds(c.text), c.expected);
    }
}

// A positive offset moves a time earlier: hundredths minus offsetMs/10, rounded half up and never
// below zero. 1234 by 505 is 1183.5, which goes up to 1184. 50 by 495 is 0.5, which gives 1, while
// 50 by 496 is 0.4, which gives 0. A negative time with no offset also comes out as 0.
TEST(TimeOffset, ShiftsRoundsHalfUpAndStopsAtZero) {
    struct Case {
        std::int64_t hundredths;
        std::int64_t offsetMs;
        std::int64_t expected;
    };
    const std::vector<Case> cases{
        {1234, 0, 1234},
        {1234, 500, 1184},
        {1234, 505, 1184},  // 1183.5 up
        {1234, 506, 1183},
        {1234, -5, 1235},  // 1234.5 up
        {1234, -4, 1234},
        {1234, -500, 1284},
        {40, 500, 0},
        {50, 500, 0},
        {50, 495, 1},
        {50, 496, 0},  // 0.4 down
        {50, 505, 0},
        {-300, 0, 0},
        {0, -kLargestOffset, kLargestOffset / 10},
        {1234, kLargestOffset * 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hundredths) + " by " + std::to_string(c.offsetMs));
        EXPECT_EQ(shiftedHundredths(c.hundredths, c.offsetMs), c.expected);
    }
}

// One entry's time fields as the table stores them, each int16_t, so values such as 75 seconds or
// -5 can be set up directly.
struct Row {
    std::int16_t minutes;
    std::int16_t seconds;
    std::int16_t centis;
};

// Rows fill slots from 1, so input row k lands at k+1, and count is the number of rows.
std::unique_ptr<EntryTable> tableOf(const std::vector<Row>& rows) {
    auto table = std::make_unique<EntryTable>();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        table->minutes[k + 1] = rows[k].minutes;
        table->seconds[k + 1] = rows[k].seconds;
        table->centis[k + 1] = rows[k].centis;
        table->texts[k + 1] = "t" + std::to_string(k + 1);
    }
    table->count = rows.size();
    return table;
}

std::vector<std::string> rowsOf(const EntryTable& table) {
    std::vector<std::string> rows;
    for (std::size_t k = 1; k <= table.count; ++k) {
        rows.push_back(std::to_string(table.minutes[k]) + ":" + std::to_string(table.seconds[k]) +
                       "." + std::to_string(table.centis[k]) + " " + table.texts[k].str());
    }
    return rows;
}

// Rows that are shifted come out normalised: 75 seconds folds into a minute, and 1:-5 counts as 55
// s, which minus one second is 0:54. An offset of 0 leaves every row exactly as it was,
// unnormalised fields included.
TEST(TimeOffset, ShiftsEveryEntryInPlace) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::int64_t offsetMs;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"earlier", {{0, 12, 34}, {1, 0, 0}}, 500, {"0:11.84 t1", "0:59.50 t2"}},
        {"later across a minute", {{0, 59, 90}}, -200, {"1:0.10 t1"}},
        {"below zero becomes zero", {{0, 0, 40}, {0, 1, 0}}, 500, {"0:0.0 t1", "0:0.50 t2"}},
        {"seconds past 59 are folded", {{0, 75, 0}}, 10, {"1:14.99 t1"}},
        {"negative fields count as they are", {{1, -5, 0}}, 1000, {"0:54.0 t1"}},
        {"an offset of 0 leaves every row",
         {{0, 75, 0}, {0, -5, 0}},
         0,
         {"0:75.0 t1", "0:-5.0 t2"}},
        {"no rows", {}, 500, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = tableOf(c.rows);
        // One origin per row; default values serve here because no case fails.
        std::vector<RecordOrigin> origins(c.rows.size());
        shiftEntries(*table, c.offsetMs, origins, "song.lrc");
        EXPECT_EQ(rowsOf(*table), c.expected);
    }
}

TEST(TimeOffset, FailsWhenShiftedMinutesLeaveTheTable) {
    const auto table = tableOf({{1, 0, 0}, {32767, 59, 0}, {2, 0, 0}});
    const std::vector<RecordOrigin> origins{{3, 1}, {7, 1}, {9, 1}};
    try {
        shiftEntries(*table, -1000, origins, "in/song.lrc");
        FAIL() << "no failure";
    } catch (const JobFailure& failure) {
        EXPECT_EQ(failure.facts().kind, FailureKind::OutOfRange);
        EXPECT_EQ(failure.facts().field, TagField::Minutes);
        EXPECT_EQ(failure.facts().value, "32768");
        EXPECT_EQ(failure.facts().line, 7u);
        EXPECT_EQ(failure.facts().path, "in/song.lrc");
    }
    // The row before the failing one was shifted.
    EXPECT_EQ(rowsOf(*table).front(), "1:1.0 t1");
}

}  // namespace
}  // namespace tesmoro
