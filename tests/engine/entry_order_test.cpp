/*
 * Checks orderEntries on an EntryTable against three exchange passes that sort rows by minutes,
 * then seconds, then hundredths. The ordered helper loads rows into the table's slots from 1 up,
 * sets count, sorts, and reads the same slots back; exchangePasses gives the expected rows from a
 * plain vector. Worked examples, seeded random tables rich in ties, and tables filled to kCapacity
 * must all match the passes row for row, texts included, so the order ties end up in is checked
 * too.
 */
#include "engine/entry_order.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tesmoro {
namespace {

struct Row {
    std::int16_t minutes;
    std::int16_t seconds;
    std::int16_t centis;
    std::string text;
    // Defaulted so that whole rows, text included, compare in EXPECT_EQ.
    bool operator==(const Row&) const = default;
};

// The three exchange passes exactly as stated, row by row: the oracle for the fast order.
void exchangePasses(std::vector<Row>& rows) {
    // Each pass settles position i by scanning every later j and swapping whenever rows[j] must
    // come first. The swap sends rows[i] to j, which is why equal rows need not keep their order.
    const auto pass = [&rows](auto mustPrecede) {
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
            for (std::size_t j = i + 1; j < rows.size(); ++j) {
                if (mustPrecede(rows[j], rows[i]))
                    std::swap(rows[i], rows[j]);
            }
        }
    };
    pass([](const Row& j, const Row& i) { return j.minutes < i.minutes; });
    // Pass two only swaps rows whose minutes match, and pass three only rows whose minutes and
    // seconds match, so each pass refines the order left by the one before.
    pass(
        [](const Row& j, const Row& i) { return j.minutes == i.minutes && j.seconds < i.seconds; });
    pass([](const Row& j, const Row& i) {
        return j.minutes == i.minutes && j.seconds == i.seconds && j.centis < i.centis;
    });
}

std::vector<Row> ordered(const std::vector<Row>& rows) {
    auto table = std::make_unique<EntryTable>();
    // Slots start at 1, so row k goes to slot k + 1 and count is the number of rows.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        table->minutes[k + 1] = rows[k].minutes;
        table->seconds[k + 1] = rows[k].seconds;
        table->centis[k + 1] = rows[k].centis;
        table->texts[k + 1] = rows[k].text;
    }
    table->count = rows.size();
    orderEntries(*table);
    std::vector<Row> result;
    for (std::size_t k = 1; k <= table->count; ++k) {
        result.push_back({table->minutes[k], table->seconds[k], table->centis[k], table->texts[k]});
    }
    return result;
}

TEST(EntryOrder, FollowsTheExchangePassesOnWorkedExamples) {
    struct Case {
        const char* name;
        std::vector<Row> input;
        std::vector<Row> expected;
    };
    // With equal times a and b followed by c, pass one swaps a and c at i = 0, giving c, b, a. No
    // later swap moves b and a back.
    const Case cases[] = {
        {"empty", {}, {}},
        {"one row", {{3, 2, 1, "a"}}, {{3, 2, 1, "a"}}},
        {"equal times leave reversed",
         {{1, 0, 0, "a"}, {1, 0, 0, "b"}, {0, 30, 0, "c"}},
         {{0, 30, 0, "c"}, {1, 0, 0, "b"}, {1, 0, 0, "a"}}},
        {"two tags of one line",
         {{0, 40, 0, "x"}, {0, 10, 0, "x"}},
         {{0, 10, 0, "x"}, {0, 40, 0, "x"}}},
        {"minutes, seconds, hundredths",
         {{2, 5, 10, "a"}, {2, 5, 2, "b"}, {1, 59, 99, "c"}},
         {{1, 59, 99, "c"}, {2, 5, 2, "b"}, {2, 5, 10, "a"}}},
        {"negative values sort first",
         {{0, 0, 0, "a"}, {-1, 0, 0, "b"}},
         {{-1, 0, 0, "b"}, {0, 0, 0, "a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ordered(c.input), c.expected);
    }
}

TEST(EntryOrder, MatchesTheExchangePassesOnRandomTables) {
    std::mt19937 random(20261213);
    for (int round = 0; round < 3000; ++round) {
        // n runs from 0 to 39 and each field from 0 to spread - 1. The fixed seed makes any
        // failing round repeat.
        const std::size_t n = random() % 40;
        // Few distinct values, so that ties at every level are common.
        const int spread = 1 + static_cast<int>(random() % 6);
        std::vector<Row> rows;
        for (std::size_t k = 0; k < n; ++k) {
            // Each row's text is its index, so a different order among tied rows shows up as a
            // mismatch.
            rows.push_back({static_cast<std::int16_t>(random() % spread),
                            static_cast<std::int16_t>(random() % spread),
                            static_cast<std::int16_t>(random() % spread), std::to_string(k)});
        }
        std::vector<Row> expected = rows;
        exchangePasses(expected);
        ASSERT_EQ(ordered(rows), expected) << "round " << round << ", " << n << " rows";
    }
}

TEST(EntryOrder, MatchesTheExchangePassesOnAFullTable) {
    std::mt19937 random(7);
    // Each shape fills all kCapacity slots. In the first two, the minutes step every 100 rows
    // while the seconds cycle through 0 to 59.
    const std::vector<std::pair<const char*, std::function<Row(std::size_t)>>> shapes = {
        {"ascending",
         [](std::size_t k) {
             return Row{static_cast<std::int16_t>(k / 100), static_cast<std::int16_t>(k % 60), 0,
                        std::to_string(k)};
         }},
        {"descending",
         [](std::size_t k) {
             return Row{static_cast<std::int16_t>(50 - static_cast<int>(k / 100)),
                        static_cast<std::int16_t>(59 - static_cast<int>(k % 60)), 0,
                        std::to_string(k)};
         }},
        {"random with ties",
         [&random](std::size_t k) {
             return Row{static_cast<std::int16_t>(random() % 30),
                        static_cast<std::int16_t>(random() % 5),
                        static_cast<std::int16_t>(random() % 3), std::to_string(k)};
         }},
        {"all equal",
         [](std::size_t k) {
             return Row{1, 2, 3, std::to_string(k)};
         }},
    };
    for (const auto& [name, make] : shapes) {
        SCOPED_TRACE(name);
        std::vector<Row> rows;
        for (std::size_t k = 0; k < EntryTable::kCapacity; ++k)
            rows.push_back(make(k));
        std::vector<Row> expected = rows;
        exchangePasses(expected);
        EXPECT_EQ(ordered(rows), expected);
    }
}

}  // namespace
}  // namespace tesmoro
