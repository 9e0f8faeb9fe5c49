// The list of cut times as a user types it: the separators a Chinese input method gives,
// spaces and line ends, and the place and facts of the time at fault.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cut_plan.h"

namespace tesmoro {
namespace {

using Kind = CutTimeFault::Kind;

// Every list here names the same three times, so a separator that joins or splits a time wrongly
// shows up as a different vector.
TEST(CutTimeList, AcceptsEverySeparator) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Each list is 1:00, 2:00 and 3:00.
    const Case cases[] = {
        {"commas", "1:00,2:00,3:00"},
        {"full-width commas",
         "1:00\xEF\xBC\x8C"
         "2:00\xEF\xBC\x8C"
         "3:00"},
        {"enumeration commas",
         "1:00\xE3\x80\x81"
         "2:00\xE3\x80\x81"
         "3:00"},
        {"the three commas mixed",
         "1:00,2:00\xEF\xBC\x8C"
         "3:00"},
        {"one space", "1:00 2:00 3:00"},
        {"runs of spaces", "1:00   2:00\t \t3:00"},
        {"line ends", "1:00\n2:00\r\n3:00"},
        {"line ends with blank lines", "1:00\n\n\n2:00\r\n\r\n3:00\n"},
        {"spaces around commas", "1:00 , 2:00 ,\n3:00"},
        {"spaces before and after the list", "  \n1:00,2:00,3:00 \n "},
        {"an ideographic space",
         "1:00\xE3\x80\x80"
         "2:00\xE3\x80\x80"
         "3:00"},
        {"a full-width comma and spaces", "1:00 \xEF\xBC\x8C 2:00  3:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CutTimeReading reading = readCutTimes(c.text);
        // Prints the item at fault, so a failing case shows which piece of the list did not read.
        EXPECT_TRUE(reading.ok()) << reading.fault.item;
        // 1:00, 2:00 and 3:00 are 60, 120 and 180 seconds, written in hundredths.
        EXPECT_EQ(reading.times, (std::vector<std::int64_t>{6000, 12000, 18000}));
    }
}

TEST(CutTimeList, NamesTheTimeAtFaultAndItsPlace) {
    struct Case {
        const char* name;
        std::string text;
        Kind kind;
        std::string item;
        // The item's place in the list, counted from 1. An empty item between or after separators
        // has a place of its own.
        std::size_t position;
        // The time read just before the item at fault, in hundredths, or 0 when that item is the
        // first.
        std::int64_t previous;
    };
    // Separators with only blanks between them leave an empty item: 1:00, ,2:00 fails at item 2
    // with previous 6000. A trailing comma makes an empty item 3, though trailing blanks alone add
    // no item. 1:00.001 rounds to 6000, so it is not later than 1:00.
    const Case cases[] = {
        {"two commas in a row", "1:00,,2:00", Kind::Unread, "", 2, 6000},
        {"two full-width commas in a row",
         "1:00\xEF\xBC\x8C\xEF\xBC\x8C"
         "2:00",
         Kind::Unread, "", 2, 6000},
        {"two commas with spaces between", "1:00, ,2:00", Kind::Unread, "", 2, 6000},
        {"a comma of each kind in a row",
         "1:00,\xE3\x80\x81"
         "2:00",
         Kind::Unread, "", 2, 6000},
        {"a comma first", ",1:00", Kind::Unread, "", 1, 0},
        {"a comma last", "1:00,2:00 ,\n", Kind::Unread, "", 3, 12000},
        {"only spaces", " \n\t", Kind::Unread, "", 1, 0},
        {"a word among times", "1:00 abc 3:00", Kind::Unread, "abc", 2, 6000},
        {"a time glued to a word",
         "1:00\xEF\xBC\x8C"
         "2:00x",
         Kind::Unread, "2:00x", 2, 6000},
        {"out of order across a line end", "2:00\n1:00", Kind::NotLater, "1:00", 2, 12000},
        {"equal times", "1:00 1:00.001", Kind::NotLater, "1:00.001", 2, 6000},
        {"a field beyond 59", "1:00 2:61", Kind::FieldBeyond59, "2:61", 2, 6000},
        {"zero after spaces", "  0", Kind::Zero, "0", 1, 0},
        {"a full-width digit", "\xEF\xBC\x91:00", Kind::Unread, "\xEF\xBC\x91:00", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CutTimeReading reading = readCutTimes(c.text);
        EXPECT_FALSE(reading.ok());
        EXPECT_EQ(reading.fault.kind, c.kind);
        EXPECT_EQ(reading.fault.item, c.item);
        EXPECT_EQ(reading.fault.position, c.position);
        EXPECT_EQ(reading.fault.previous, c.previous);
        // No times come back with a fault, even when the items before it read.
        EXPECT_TRUE(reading.times.empty());
    }
}

}  // namespace
}  // namespace tesmoro
