/*
 * Checks reloadEntries, which reads records of four CRLF lines (minutes, seconds, hundredths,
 * text) from a scratch source into an EntryTable, with one origin per record. The reload helper
 * runs it on a StringSource and turns a thrown JobFailure into its facts, so each test inspects
 * either the filled table or the failure.
 */
#include "engine/entry_reload.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/byte_source.h"

namespace tesmoro {
namespace {

struct Reloaded {
    std::unique_ptr<EntryTable> table = std::make_unique<EntryTable>();
    std::optional<FailureFacts> failure;
};

Reloaded reload(const std::string& records, const std::vector<RecordOrigin>& origins) {
    StringSource scratch(records);
    Reloaded result;
    try {
        // A field failure names the first path; the second path is named when the scratch source
        // runs short.
        reloadEntries(scratch, origins, *result.table, "in.lrc", "/p/lrccon.tmp");
    } catch (const JobFailure& failure) {
        result.failure = failure.facts();
    }
    return result;
}

TEST(ReloadEntries, ReadsRecordsAndSharesTheTextOfOneLine) {
    const std::string records =
        " 65 \r\n30\r\n25\r\nx\r\n"
        "0a\r\n01\r\n 5\r\nx\r\n"
        "01\r\n02\r\n0\r\n \r\n";
    const Reloaded r = reload(records, {{3, 1}, {3, 1}, {4, 1}});
    ASSERT_FALSE(r.failure.has_value());
    const EntryTable& table = *r.table;
    EXPECT_EQ(table.count, 3u);
    // Blanks around a number are passed over, so " 65 " reads as 65.
    EXPECT_EQ(table.minutes[1], 65);
    EXPECT_EQ(table.seconds[1], 30);
    EXPECT_EQ(table.centis[1], 25);
    EXPECT_EQ(table.minutes[2], 0);  // "0a" reads leniently as 0
    EXPECT_EQ(table.centis[2], 5);
    EXPECT_EQ(table.texts[3].str(), " ");
    EXPECT_TRUE(table.texts[1].sharesWith(table.texts[2]));
    EXPECT_FALSE(table.texts[2].sharesWith(table.texts[3]));
}

TEST(ReloadEntries, NamesTheFieldAndTheInputLineOfARecordThatFails) {
    struct Case {
        const char* name;
        std::string records;
        FailureKind kind;
        TagField field;
        std::string value;
    };
    // 1e5 and 99999 exceed what 16 bits hold and give OutOfRange; ru and an empty line hold no
    // number and give NotANumber.
    const Case cases[] = {
        {"minutes beyond 16 bits", "1e5\r\n00\r\n00\r\nx\r\n", FailureKind::OutOfRange,
         TagField::Minutes, "1e5"},
        {"seconds of letters", "00\r\nru\r\n00\r\nx\r\n", FailureKind::NotANumber,
         TagField::Seconds, "ru"},
        {"hundredths beyond 16 bits", "00\r\n00\r\n99999\r\nx\r\n", FailureKind::OutOfRange,
         TagField::Hundredths, "99999"},
        {"empty hundredths", "00\r\n00\r\n\r\nx\r\n", FailureKind::NotANumber, TagField::Hundredths,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The failing record is the second; it came from input line 7.
        const Reloaded r = reload("00\r\n01\r\n00\r\na\r\n" + c.records, {{2, 1}, {7, 1}});
        ASSERT_TRUE(r.failure.has_value());
        EXPECT_EQ(r.failure->kind, c.kind);
        EXPECT_EQ(r.failure->field, c.field);
        EXPECT_EQ(r.failure->value, c.value);
        EXPECT_EQ(r.failure->line, 7u);
        EXPECT_EQ(r.failure->path, "in.lrc");
    }
}

TEST(ReloadEntries, FailsWhenTheScratchFileEndsEarly) {
    // The second record stops after its minutes, so the scratch path is named, not the input's.
    const Reloaded r = reload("00\r\n01\r\n00\r\na\r\n00\r\n", {{1, 1}, {2, 1}});
    ASSERT_TRUE(r.failure.has_value());
    EXPECT_EQ(r.failure->kind, FailureKind::ReadScratch);
    EXPECT_EQ(r.failure->path, "/p/lrccon.tmp");
}

}  // namespace
}  // namespace tesmoro
