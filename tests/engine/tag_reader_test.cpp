/*
 * Tests of TagReader, which reads lyric lines and writes each time tag as a four-line record to a
 * scratch file through a TextFileWriter. The helpers build a writer and a reader in an inner scope
 * and feed lines either whole through readLine or one byte at a time through addToLine and
 * endLine. They close the writer and take the reader's state (entry count, failure facts, header
 * lines, offset) before the scope ends. Only then do they read the file back and group its lines
 * into "a|b|c|d" strings. Most cases run under both feeds, so no result may depend on where a line
 * is cut.
 */
#include "engine/tag_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/line_stream.h"
#include "tests/support/byte_files.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

using testing::readFile;
using testing::TempFolder;

// Records of a scratch file as "a|b|c|d"; a last record cut short shows what it has.
std::vector<std::string> recordsIn(const std::string& content) {
    std::vector<std::string> fields;
    for (const std::string_view line : splitLines(content))
        fields.emplace_back(line);
    // Every field line the writer produced, the last included, must end in CRLF; an empty file is
    // the one exception.
    EXPECT_TRUE(content.empty() || content.ends_with("\r\n"));
    std::vector<std::string> records;
    // Steps four fields at a time: six fields give "f0|f1|f2|f3" and then "f4|f5", so a record cut
    // short by a failure keeps only the fields written.
    for (std::size_t i = 0; i < fields.size(); i += 4) {
        std::string record = fields[i];
        for (std::size_t j = i + 1; j < std::min(i + 4, fields.size()); ++j)
            record += "|" + fields[j];
        records.push_back(record);
    }
    return records;
}

// How a line reaches the reader: whole, or one byte at a time as a block boundary
// may cut it anywhere.
enum class Feed { Whole, ByteByByte };

// Feeds `lines` to a reader and returns the scratch file's records as "a|b|c|d".
std::vector<std::string> recordsOf(const std::vector<std::string>& lines,
                                   TextEncoding encoding = TextEncoding::Gbk,
                                   Feed feed = Feed::Whole) {
    TempFolder folder;
    const auto scratch = folder / "lrccon.tmp";
    std::size_t count = 0;
    {
        // Declared before the reader, so the language destroys it after the reader.
        TextFileWriter writer(scratch);
        TagReader reader(writer, encoding);
        for (const std::string& line : lines) {
            if (feed == Feed::Whole) {
                reader.readLine(line);
                continue;
            }
            for (const char c : line)
                reader.addToLine(std::string_view(&c, 1));
            reader.endLine();
        }
        // The count is taken here because the reader does not outlive the inner scope.
        writer.close();
        count = reader.entryCount();
    }
    // Read only after the inner scope, once the writer and reader are gone.
    const std::vector<std::string> records = recordsIn(readFile(scratch));
    // The reader's own count must match the records actually in the file.
    EXPECT_EQ(records.size(), count);
    return records;
}

// What a reader left in the scratch file, and the facts of the failure that stopped it.
struct FailedRead {
    std::vector<std::string> records;
    std::optional<FailureFacts> failure;
};

// Like recordsOf, but gives the reader a path and stops at the first JobFailure, so lines after
// the failing one are never fed.
FailedRead failedRead(const std::vector<std::string>& lines) {
    TempFolder folder;
    const auto scratch = folder / "lrccon.tmp";
    FailedRead result;
    {
        TextFileWriter writer(scratch);
        TagReader reader(writer, TextEncoding::Gbk, "in/song.lrc");
        try {
            for (const std::string& line : lines)
                reader.readLine(line);
        } catch (const JobFailure& failure) {
            // The facts are copied out so they outlive the caught exception.
            result.failure = failure.facts();
        }
        // Closed after a failure too, so whatever was written before the throw reaches the file.
        writer.close();
    }
    result.records = recordsIn(readFile(scratch));
    return result;
}

TEST(TagReader, WritesOneRecordPerTag) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> records;
    };
    // Expected records per input. An hours tag folds into minutes: "[01:05:30.25]" gives 1*60+5 =
    // 65, shown as " 65 ". Once a tag without hundredths has latched the short form, later records
    // show "0" in that field even when hundredths were given. Later tags on a line are read at the
    // first tag's positions: "[123:45.67]" after "[00:01.00]" yields "12", ":4", ".6". A
    // three-digit fraction keeps its first two digits; a four-digit one gives no record.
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
        {"three-digit fraction before the latch cuts the third digit",
         {"[00:12.345]x"},
         {"00|12|34|x"}},
        {"three-digit fractions, two on a line",
         {"[00:12.345][00:13.999]x"},
         {"00|12|34|x", "00|13|99|x"}},
        {"three-digit fraction without text", {"[00:12.345]"}, {"00|12|34| "}},
        {"four-digit fraction", {"[00:12.3456]x"}, {}},
        {"three-digit minutes and fraction", {"[123:45.678]x"}, {}},
        {"hours and three-digit fraction", {"[01:02:03.456]x"}, {}},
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
        // The same cases fed byte by byte must give exactly the same records.
        EXPECT_EQ(recordsOf(c.lines, TextEncoding::Gbk, Feed::ByteByByte), c.records);
    }
}

TEST(TagReader, CountsCharactersNotBytes) {
    // "你好" is two characters in GBK, so "]" stays at position 10 after the tag.
    EXPECT_EQ(recordsOf({"[00:01.00]\xC4\xE3\xBA\xC3"}),
              std::vector<std::string>{"00|01|00|\xC4\xE3\xBA\xC3"});
    // A GBK character whose second byte is "]" (0x5D) is not a closing bracket, so no
    // blank is appended to this line.
    EXPECT_EQ(recordsOf({"[00:01.00]\x81]"}), std::vector<std::string>{"00|01|00|\x81]"});
    // After a whole pair the "]" stands alone again: the line ends in "]" and gets a blank.
    EXPECT_EQ(recordsOf({"[00:01.00]\x81\x81]"}), std::vector<std::string>{"00|01|00|\x81\x81] "});
    // "a", then one whole pair, then "\x81" leads a pair with "]", so the line ends in no lone "]"
    // and gets no blank.
    EXPECT_EQ(recordsOf({"[00:01.00]a\x81\x81\x81]"}),
              std::vector<std::string>{"00|01|00|a\x81\x81\x81]"});
    // In UTF-8 a three-byte character is one position too.
    EXPECT_EQ(recordsOf({"[00:01.00]\xE4\xBD\xA0]"}, TextEncoding::Utf8),
              std::vector<std::string>{"00|01|00|\xE4\xBD\xA0] "});
}

TEST(TagReader, FailsAtTheLineThatCannotBeRead) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        FailureKind kind;
        std::size_t line;
        std::vector<std::string> records;  // what the scratch file holds afterwards
    };
    const Case cases[] = {
        {"lone bracket", {"[00:01.00]a", "", "["}, FailureKind::LoneBracket, 3, {"00|01|00|a"}},
        // The record's time lines are written before its text line fails.
        {"no text start yet", {"[ti:x]", "[00:01.00]["}, FailureKind::NoTextStart, 2, {"00|01|00"}},
        {"no text start in the hours layout",
         {"[01:02:03.04][x"},
         FailureKind::NoTextStart,
         1,
         {" 62 |03|04"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FailedRead read = failedRead(c.lines);
        // ASSERT ends the whole test, so later cases do not run once a case fails to throw.
        ASSERT_TRUE(read.failure.has_value());
        EXPECT_EQ(read.failure->kind, c.kind);
        EXPECT_EQ(read.failure->line, c.line);
        EXPECT_EQ(read.failure->path, "in/song.lrc");
        EXPECT_EQ(read.records, c.records);
    }
    // "[" followed by a non-digit is no tag, whatever follows.
    EXPECT_NO_THROW(recordsOf({"[a"}));
    EXPECT_NO_THROW(recordsOf({"[]"}));
}

TEST(TagReader, NeverWritesTheRecordBeyondTheTableCapacity) {
    // 2,500 lines of two tags fill the table; the next line's first tag is one too many.
    std::vector<std::string> lines(2500, "[00:01.00][00:02.00]x");
    lines.push_back("[00:03.00]y");
    const FailedRead read = failedRead(lines);
    ASSERT_TRUE(read.failure.has_value());
    EXPECT_EQ(read.failure->kind, FailureKind::TooManyEntries);
    EXPECT_EQ(read.failure->line, 2501u);
    // Exactly the table's records are written; "y" and its tag never reach the file.
    ASSERT_EQ(read.records.size(), 5000u);
    EXPECT_EQ(read.records.back(), "00|02|00|x");
}

TEST(TagReader, KeepsWhereEachRecordCameFrom) {
    TempFolder folder;
    TextFileWriter writer(folder / "s");
    TagReader reader(writer, TextEncoding::Gbk);
    for (const char* line : {"[ti:x]", "[00:01.00][00:02.00]ab", "plain", "[00:03.00]"})
        reader.readLine(line);
    // Only tag records have origins; the metadata and plain lines leave none, yet lineCount still
    // counts all four lines.
    const std::vector<RecordOrigin> origins = reader.origins();
    ASSERT_EQ(origins.size(), 3u);
    EXPECT_EQ(origins[0].line, 2u);
    // textLength counts the characters of "ab".
    EXPECT_EQ(origins[0].textLength, 2u);
    EXPECT_EQ(origins[1].line, 2u);
    EXPECT_EQ(origins[2].line, 4u);
    EXPECT_EQ(origins[2].textLength, 1u);  // the blank of a line ending in "]"
    EXPECT_EQ(reader.lineCount(), 4u);
}

TEST(TagReader, ReadsALineLongerThanItsBlocks) {
    // The text crosses the reader's blocks of a mebibyte.
    std::string text(LineBytes::kBlockSize * 2 + 17, 'x');
    // The lead byte is the first block's last byte and its trail byte opens the second block, so
    // the pair must be joined across blocks.
    text[LineBytes::kBlockSize - 1] = '\xC4';  // a GBK pair across the first block's end
    text[LineBytes::kBlockSize] = '\xE3';
    text.back() = ']';
    const std::vector<std::string> records = recordsOf({"[00:01.00][00:02.00]" + text});
    ASSERT_EQ(records.size(), 2u);
    // EXPECT_TRUE is used so a failure does not print two strings of several mebibytes; the
    // trailing blank shows the lone "]" at the very end was still seen.
    EXPECT_TRUE(records[1] == "00|02|00|" + text + " ");
}

// What a reader with `rules` gathered from `lines`: "line:bytes" per header, the offset
// and the records, fed whole or byte by byte.
struct HeaderRead {
    std::vector<std::string> headers;
    std::int64_t offsetMs = 0;
    std::vector<std::string> records;
};

// Like recordsOf, but with header rules, and it also returns each gathered header as "line:bytes"
// together with the final offset.
HeaderRead headersOf(const std::vector<std::string>& lines, HeaderRules rules,
                     TextEncoding encoding = TextEncoding::Gbk, Feed feed = Feed::Whole) {
    TempFolder folder;
    const auto scratch = folder / "lrccon.tmp";
    HeaderRead read;
    {
        TextFileWriter writer(scratch);
        TagReader reader(writer, encoding, "song.lrc", rules);
        for (const std::string& line : lines) {
            if (feed == Feed::Whole) {
                reader.readLine(line);
                continue;
            }
            for (const char c : line)
                reader.addToLine(std::string_view(&c, 1));
            reader.endLine();
        }
        writer.close();
        // Header lines come back in input order, each with its 1-based line number.
        for (const HeaderLine& header : reader.headerLines())
            read.headers.push_back(std::to_string(header.line) + ":" + header.bytes);
        read.offsetMs = reader.offsetMs();
    }
    read.records = recordsIn(readFile(scratch));
    return read;
}

TEST(TagReader, GathersHeaderLinesWhenAskedTo) {
    // keep gathers header lines; applyOffset reads offset lines into offsetMs and then leaves them
    // out of the kept headers.
    constexpr HeaderRules kKeep{.keep = true, .applyOffset = false};
    constexpr HeaderRules kApply{.keep = false, .applyOffset = true};
    constexpr HeaderRules kBoth{.keep = true, .applyOffset = true};
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        HeaderRules rules;
        std::vector<std::string> headers;
        std::int64_t offsetMs;
    };
    const std::vector<std::string> song{"[ti:Song]",     "[ar:Singer]", "[length:03:20]",
                                        "[offset:+500]", "[00:01.00]a", "[al:Album]"};
    // The cases show the header form: "[" then a key of letters in any case, at most 64, then ":"
    // and text, with the line ending in a "]" that is not a GBK trail byte. A trailing space, a
    // leading space, a digit or hyphen in the key, or an empty key each disqualify the line.
    // Length lines are never kept, an offset that does not read as a whole number is passed over,
    // and the last readable offset wins.
    const std::vector<Case> cases{
        {"nothing asked", song, {}, {}, 0},
        {"kept in input order, without the length",
         song,
         kKeep,
         {"1:[ti:Song]", "2:[ar:Singer]", "4:[offset:+500]", "6:[al:Album]"},
         0},
        {"the offset applied, nothing kept", song, kApply, {}, 500},
        {"the applied offset is not kept",
         song,
         kBoth,
         {"1:[ti:Song]", "2:[ar:Singer]", "6:[al:Album]"},
         500},
        {"the last offset wins", {"[offset:100]", "[offset:-250]"}, kApply, {}, -250},
        {"an offset that does not read is passed over",
         {"[offset:100]", "[offset:1.5]", "[offset:]"},
         kApply,
         {},
         100},
        {"keys in any letter case",
         {"[OFFSET:-20]", "[Length:1]", "[TI:x]"},
         kBoth,
         {"3:[TI:x]"},
         -20},
        {"empty text", {"[ti:]", "[ar:]x"}, kKeep, {"1:[ti:]"}, 0},
        {"brackets inside the text",
         {"[ti:a]b]", "[ti:[x]]"},
         kKeep,
         {"1:[ti:a]b]", "2:[ti:[x]]"},
         0},
        {"not the form",
         {"[ti:Song] ", "[ti Song]", "[t1:x]", "[:x]", "[ti-x:y]", " [ti:x]", "ti:x]", "[ti:x"},
         kBoth,
         {},
         0},
        {"a key of 64 letters, not 65",
         {"[" + std::string(64, 'k') + ":x]", "[" + std::string(65, 'k') + ":x]"},
         kKeep,
         {"1:[" + std::string(64, 'k') + ":x]"},
         0},
        {"GBK text", {"[ti:\xB8\xE8\xC3\xFB]"}, kKeep, {"1:[ti:\xB8\xE8\xC3\xFB]"}, 0},
        {"a bracket that is a GBK trail byte", {"[ti:\x81]"}, kKeep, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must give the same headers and offset under both feeds.
        for (const Feed feed : {Feed::Whole, Feed::ByteByByte}) {
            const HeaderRead read = headersOf(c.lines, c.rules, TextEncoding::Gbk, feed);
            EXPECT_EQ(read.headers, c.headers);
            EXPECT_EQ(read.offsetMs, c.offsetMs);
        }
    }
}

TEST(TagReader, ReadsTheSameRecordsWhateverHeadersItKeeps) {
    const std::vector<std::string> lines{"[ti:x]", "[00:01]a", "[offset:5]", "[01:02.34]b",
                                         "[ar:y]", "[",        "[03:04]"};
    // Only the tag lines, so header lines must add no records; even with the offset applied, the
    // written times stay as in the input.
    const std::vector<std::string> plain = recordsOf({"[00:01]a", "[01:02.34]b", "[03:04]"});
    for (const HeaderRules rules : {HeaderRules{true, false}, HeaderRules{false, true}}) {
        std::vector<std::string> withoutBracket = lines;
        // Drops the lone "[" at index 5, which would otherwise fail the job before the last line.
        withoutBracket.erase(withoutBracket.begin() + 5);
        EXPECT_EQ(headersOf(withoutBracket, rules).records, plain);
    }
    // A line that is only "[" still fails the job.
    TempFolder folder;
    TextFileWriter writer(folder / "s");
    TagReader reader(writer, TextEncoding::Gbk, "song.lrc", {true, true});
    reader.readLine("[ti:x]");
    try {
        reader.readLine("[");
        // Reached only if readLine did not throw.
        ADD_FAILURE() << "no failure";
    } catch (const JobFailure& failure) {
        EXPECT_EQ(failure.facts().kind, FailureKind::LoneBracket);
        EXPECT_EQ(failure.facts().line, 2u);
    }
}

TEST(TagReader, HoldsALongHeaderOnlyWhenItIsKept) {
    // A kept header is copied whole; an offset line read for its number alone is
    // given up once it is longer than any offset, so it costs no memory.
    const std::string longTitle = "[ti:" + std::string(3 * LineBytes::kBlockSize, 't') + "]";
    const std::string longOffset = "[offset:" + std::string(LineBytes::kBlockSize, ' ') + "7]";
    // With only keep set, the long offset line is an ordinary header and is kept in full along
    // with the title.
    const HeaderRead kept = headersOf({longTitle, longOffset}, {true, false});
    ASSERT_EQ(kept.headers.size(), 2u);
    EXPECT_TRUE(kept.headers[0] == "1:" + longTitle);
    EXPECT_TRUE(kept.headers[1] == "2:" + longOffset);
    // With only applyOffset set, the long offset line is not read as a number, so the earlier 3
    // stands, and the long title is not kept.
    const HeaderRead applied = headersOf({"[offset:3]", longOffset, longTitle}, {false, true});
    EXPECT_TRUE(applied.headers.empty());
    EXPECT_EQ(applied.offsetMs, 3);
}

TEST(TagReader, LatchesOnASeventhCharacterBracket) {
    TempFolder folder;
    TextFileWriter writer(folder / "s");
    TagReader reader(writer, TextEncoding::Gbk);
    reader.readLine("[00:01.00]a");
    EXPECT_FALSE(reader.shortFormLatched());
    reader.readLine("[ti:xx]");  // no digit after "[": not a tag line, no latch
    EXPECT_FALSE(reader.shortFormLatched());
    // Here the closing "]" is the tag's seventh character, which latches the short form.
    reader.readLine("[01:02]b");
    EXPECT_TRUE(reader.shortFormLatched());
    // One entry per tag line; "[ti:xx]" added none.
    EXPECT_EQ(reader.entryCount(), 2u);
}

}  // namespace
}  // namespace tesmoro
