#include "engine/tag_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

using testing::readFile;
using testing::TempFolder;

// Feeds `lines` to a reader and returns the scratch file's records as "a|b|c|d".
std::vector<std::string> recordsOf(const std::vector<std::string>& lines,
                                   TextEncoding encoding = TextEncoding::Gbk) {
    TempFolder folder;
    const auto scratch = folder / "lrccon.tmp";
    std::size_t count = 0;
    {
        TextFileWriter writer(scratch);
        TagReader reader(writer, encoding);
        for (const std::string& line : lines)
            reader.readLine(line);
        writer.close();
        count = reader.entryCount();
    }
    const std::string content = readFile(scratch);
    std::vector<std::string> fields;
    for (const std::string_view line : splitLines(content))
        fields.emplace_back(line);
    EXPECT_EQ(fields.size(), count * 4) << "every record is four lines";
    EXPECT_TRUE(content.empty() || content.ends_with("\r\n"));
    std::vector<std::string> records;
    for (std::size_t i = 0; i + 3 < fields.size(); i += 4) {
        records.push_back(fields[i] + "|" + fields[i + 1] + "|" + fields[i + 2] + "|" +
                          fields[i + 3]);
    }
    return records;
}

TEST(TagReader, WritesOneRecordPerTag) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {"minutes layout", {"[00:12.34]Hello"}, {"00|12|34|Hello"}},
        {"tag without text gets a blank", {"[00:12.34]"}, {"00|12|34| "}},
        {"two tags share the text", {"[00:12.34][01:00.00]Hi"}, {"00|12|34|Hi", "01|00|00|Hi"}},
        {"three-digit minutes", {"[123:45.67]x"}, {"123|45|67|x"}},
        {"three-digit minutes without hundredths", {"[123:45]x"}, {"123|45|00|x"}},
        {"hours", {"[01:05:30.25]x"}, {" 65 |30|25|x"}},
        {"hours without hundredths", {"[01:05:30]x"}, {" 65 |30|00|x"}},
        {"short form latches", {"[01:02]a", "[03:04.05]b"}, {"01|02|0|a", "03|04|0|b"}},
        {"metadata and plain lines",
         {"[ti:Song]", "[ar:Singer]", "[offset:500]", "", "plain text"},
         {}},
        {"three-digit fraction before the latch", {"[00:12.345]x"}, {}},
        {"one-digit minutes before the latch", {"[1:02.34]x"}, {}},
        {"one-digit minutes after the latch",
         {"[00:10]a", "[1:02.34]b"},
         {"00|10|0|a", "1:|2.|0|b"}},
        {"three-digit fraction after the latch",
         {"[00:10]a", "[01:02.345]c"},
         {"00|10|0|a", "01|02|0|c"}},
        {"second tag skipped after the latch",
         {"[00:10]a", "[01:02.34][01:05.00]b"},
         {"00|10|0|a", "01|02|0|b"}},
        {"later tags use the first tag's layout",
         {"[00:01.00][123:45.67]x"},
         {"00|01|00|x", "12|:4|.6|x"}},
        {"text that starts with [ is read as a tag",
         {"[00:01.00][ruby]x"},
         {"00|01|00|x", "ru|y]||x"}},
        {"text start carried from the previous line",
         {"[00:01.00]abc", "[00:02.00]["},
         {"00|01|00|abc", "00|02|00|[", "|||["}},
        {"hours with odd fields", {"[0a:1b:30.25]x"}, {" 1 |30|25|x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recordsOf(c.lines), c.records);
    }
}

TEST(TagReader, CountsCharactersNotBytes) {
    // "你好" is two characters in GBK, so "]" stays at position 10 after the tag.
    EXPECT_EQ(recordsOf({"[00:01.00]\xC4\xE3\xBA\xC3"}),
              std::vector<std::string>{"00|01|00|\xC4\xE3\xBA\xC3"});
    // A GBK character whose second byte is "]" (0x5D) is not a closing bracket, so no
    // blank is appended to this line.
    EXPECT_EQ(recordsOf({"[00:01.00]\x81]"}), std::vector<std::string>{"00|01|00|\x81]"});
    // In UTF-8 a three-byte character is one position too.
    EXPECT_EQ(recordsOf({"[00:01.00]\xE4\xBD\xA0]"}, TextEncoding::Utf8),
              std::vector<std::string>{"00|01|00|\xE4\xBD\xA0] "});
}

TEST(TagReader, FailsOnALoneBracketAndOnAMissingTextStart) {
    EXPECT_THROW(recordsOf({"["}), JobFailure);
    // No "]" that is followed by something other than "[" and no earlier tag line.
    EXPECT_THROW(recordsOf({"[00:01.00]["}), JobFailure);
    // "[" followed by a non-digit is no tag, whatever follows.
    EXPECT_NO_THROW(recordsOf({"[a"}));
    EXPECT_NO_THROW(recordsOf({"[]"}));
}

TEST(TagReader, LatchesOnASeventhCharacterBracket) {
    TempFolder folder;
    TextFileWriter writer(folder / "s");
    TagReader reader(writer, TextEncoding::Gbk);
    reader.readLine("[00:01.00]a");
    EXPECT_FALSE(reader.shortFormLatched());
    reader.readLine("[ti:xx]");  // no digit after "[": not a tag line, no latch
    EXPECT_FALSE(reader.shortFormLatched());
    reader.readLine("[01:02]b");
    EXPECT_TRUE(reader.shortFormLatched());
    EXPECT_EQ(reader.entryCount(), 2u);
}

}  // namespace
}  // namespace tesmoro
