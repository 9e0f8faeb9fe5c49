/*
 * Checks the renumbering of <mm:ss.xx> word timings. Each timing is shifted by an offset, made
 * relative to a piece start, and rewritten, while text that only resembles a timing passes through
 * untouched. Every case runs through renumberWordTimings on the whole text and through
 * WordTimingWriter fed in slices of several sizes, and both must give the same bytes. The writer
 * hands output to a callback as it goes and may hold back only the start of one possible timing.
 * finish flushes what is held, so the next add starts fresh.
 */
#include "engine/word_timings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/same_bytes.h"

namespace tesmoro {
namespace {

using testing::sameBytes;

// The text fed in pieces of `size` bytes (0: whole), as a writer hands over slices.
std::string renumberedInPieces(std::string_view text, const WordTimeShift& shift,
                               std::size_t size) {
    std::string out;
    WordTimingWriter writer(shift, [&out](std::string_view bytes) { out.append(bytes); });
    // A size of 0 becomes one past the length, so the loop makes a single add of the whole text;
    // an empty text gets no add at all, only finish.
    if (size == 0)
        size = text.size() + 1;
    // substr clamps the last slice to whatever bytes remain.
    for (std::size_t at = 0; at < text.size(); at += size)
        writer.add(text.substr(at, size));
    // finish releases any held partial timing as plain text; without it a text ending in "a<"
    // would lose bytes.
    writer.finish();
    return out;
}

struct Case {
    const char* name;
    std::string text;
    WordTimeShift shift;
    std::string expected;
};

void expectRenumbered(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole-text call is the reference. Slices of 1 put a piece end at every position
        // inside a timing.
        EXPECT_TRUE(sameBytes(renumberWordTimings(c.text, c.shift), c.expected));
        // A piece's end anywhere inside a timing changes nothing.
        for (const std::size_t size : {1, 2, 3, 5, 11}) {
            SCOPED_TRACE("pieces of " + std::to_string(size));
            EXPECT_TRUE(sameBytes(renumberedInPieces(c.text, c.shift, size), c.expected));
        }
    }
}

// A WordTimeShift holds a start in hundredths and an offset in milliseconds. A timing becomes its
// time minus the offset (rounded half up), minus the start, floored at 0. For "offset then start",
// 4000 - 500 - 3000 = 500, written 00:05.00. A third fraction digit is cut, seconds past 59 carry,
// and minutes print as two digits up to 99 and whole from 100.
TEST(WordTimings, RenumbersAgainstThePieceStart) {
    expectRenumbered({
        {"one piece keeps the times",
         "<00:12.04>When <00:12.23>the <00:12.60>truck",
         {0, 0},
         "<00:12.04>When <00:12.23>the <00:12.60>truck"},
        {"a later piece counts from its start",
         "<30:12.04>When <30:12.23>the",
         {180000, 0},
         "<00:12.04>When <00:12.23>the"},
        {"start with hundredths", "<00:31.00>a", {2999, 0}, "<00:01.01>a"},
        {"a time before the start is zero",
         "<00:29.99>a <00:30.00>b <00:30.01>c",
         {3000, 0},
         "<00:00.00>a <00:00.00>b <00:00.01>c"},
        {"the third digit is cut, not rounded",
         "<00:12.049>x<00:12.999>",
         {0, 0},
         "<00:12.04>x<00:12.99>"},
        {"seconds past 59 carry", "<01:75.50>x", {0, 0}, "<02:15.50>x"},
        {"three digits of minutes are read", "<123:04.00>x", {600000, 0}, "<23:04.00>x"},
        {"minutes from 100 on print whole", "<99:59.99>x", {0, -10}, "<100:00.00>x"},
        {"an offset shifts as entries shift",
         "<00:12.34>a<00:12.34>",
         {0, 505},
         "<00:11.84>a<00:11.84>"},
        {"a negative offset rounds half up", "<00:12.34>a", {0, -5}, "<00:12.35>a"},
        {"offset then start", "<00:40.00>a", {3000, 5000}, "<00:05.00>a"},
        {"an offset past the time gives zero", "<00:00.40>a", {0, 500}, "<00:00.00>a"},
        {"the text around stays",
         "\xD6\xD0<00:31.00>\xCE\xC4 [00:01.00] end",
         {3000, 0},
         "\xD6\xD0<00:01.00>\xCE\xC4 [00:01.00] end"},
        {"a timing right after a broken one", "<12<00:31.00>", {3000, 0}, "<12<00:01.00>"},
        {"two brackets before a timing", "<<00:31.00>>", {3000, 0}, "<<00:01.00>>"},
        {"empty text", "", {3000, 0}, ""},
    });
}

// A timing needs two or three ASCII digits of minutes, exactly two of seconds, a point, and two or
// three fraction digits, all between angle brackets. Anything else, including a timing cut off at
// the end of the text, passes through unchanged.
TEST(WordTimings, LeavesTextThatOnlyResemblesATiming) {
    const WordTimeShift shift{3000, 0};
    expectRenumbered({
        {"short minutes and seconds", "<12:3>", shift, "<12:3>"},
        {"letters", "<ab:cd.ef>", shift, "<ab:cd.ef>"},
        {"one digit of minutes", "<1:02.00>", shift, "<1:02.00>"},
        {"four digits of minutes", "<1234:02.00>", shift, "<1234:02.00>"},
        {"one digit of seconds", "<01:2.00>", shift, "<01:2.00>"},
        {"one digit of fraction", "<00:31.2>", shift, "<00:31.2>"},
        {"four digits of fraction", "<00:31.2345>", shift, "<00:31.2345>"},
        {"no fraction", "<00:31>", shift, "<00:31>"},
        {"a blank inside", "<00: 31.00>", shift, "<00: 31.00>"},
        {"a comma for the point", "<00:31,00>", shift, "<00:31,00>"},
        {"square brackets", "[00:31.00]", shift, "[00:31.00]"},
        {"cut off at the end", "a<00:31.00", shift, "a<00:31.00"},
        {"a lone bracket at the end", "a<", shift, "a<"},
        {"a wide digit", "<00:31.\xEF\xBC\x90\xEF\xBC\x90>", shift,
         "<00:31.\xEF\xBC\x90\xEF\xBC\x90>"},
    });
}

TEST(WordTimings, HoldsNoMoreThanOneTimingOfAText) {
    // However a long text arrives, all but a possible timing's first bytes are passed
    // on before the next piece comes.
    for (const std::string unit : {"<", "<00:", "<00:31.00", "x", "<123:45.678"}) {
        SCOPED_TRACE(unit);
        std::size_t given = 0;
        std::size_t passed = 0;
        WordTimingWriter writer({0, 0},
                                [&passed](std::string_view bytes) { passed += bytes.size(); });
        for (int i = 0; i < 1000; ++i) {
            writer.add(unit);
            given += unit.size();
            // Twelve bytes is the length of the longest timing form, "<123:45.678>", so no more
            // than that may be waiting at any time.
            ASSERT_LE(given - passed, 12u);
        }
        writer.finish();
        // After finish, every byte given has been passed on, whether it formed a timing or not.
        EXPECT_EQ(passed, given);
    }
}

// finish releases the held "<00:3" as plain text, so it never joins the later "1.00>" into one
// timing, and the output is the input unchanged.
TEST(WordTimings, StartsAfreshAfterFinish) {
    std::string out;
    WordTimingWriter writer({3000, 0}, [&out](std::string_view bytes) { out.append(bytes); });
    writer.add("a<00:3");
    writer.finish();
    writer.add("1.00>b");
    writer.finish();
    EXPECT_EQ(out, "a<00:31.00>b");
}

}  // namespace
}  // namespace tesmoro
