/*
 * Tests PieceLineWriter and checkEncodable. The writer writes one piece file through a
 * TextFileWriter and an OutputEncoder. writeStart writes the mark and the header lines, and
 * writeEntry writes a tag and text ending in CR LF, shifting word timings in the text by the piece
 * start and the offset. lines counts what was written. checkEncodable goes over every entry text
 * and header before any writing and reports the first failure in input-line order. The piece
 * helper writes into a temporary folder and reads the file's bytes back.
 */
#include "engine/piece_line_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/byte_files.h"
#include "tests/support/same_bytes.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

using testing::readFile;
using testing::sameBytes;
using testing::TempFolder;

struct Line {
    std::string tag;
    std::string text;
};

// A piece of `headers` and `lines` written from an input of `input` into `output`, as
// its file's bytes.
std::string piece(TextEncoding input, OutputEncoding output, const std::vector<HeaderLine>& headers,
                  const std::vector<Line>& lines, std::int64_t pieceStart,
                  std::int64_t offsetMs = 0) {
    TempFolder folder;
    {
        TextFileWriter file(folder / "p.lrc");
        OutputEncoder encoder(input, output, "song.lrc");
        PieceLineWriter writer(file, encoder, offsetMs);
        writer.writeStart(headers);
        for (const Line& line : lines)
            writer.writeEntry(line.tag, line.text, pieceStart);
        // Every header and every entry is one line, so an empty piece counts 0.
        EXPECT_EQ(writer.lines(), headers.size() + lines.size());
        file.close();
    }
    return readFile(folder / "p.lrc");
}

// Widens ASCII only, putting a zero byte after each character, which is little-endian UTF-16 for
// those characters.
std::string utf16le(std::string_view ascii) {
    std::string out;
    for (const char c : ascii)
        out += std::string{c, '\0'};
    return out;
}

TEST(PieceLineWriter, WritesMarkHeadersAndEntries) {
    struct Case {
        const char* name;
        TextEncoding input;
        OutputEncoding output;
        std::vector<HeaderLine> headers;
        std::vector<Line> lines;
        std::int64_t pieceStart;
        std::int64_t offsetMs;
        std::string expected;
    };
    const std::vector<HeaderLine> title{{1, "[ti:Song]"}, {2, "[ar:\xB8\xE8]"}};
    // Only the word timings inside the text move; the leading tag stays as given. With pieceStart
    // 3000, <00:30.50> comes out as <00:00.50>, and <00:29.00>, which falls before the piece,
    // comes out as <00:00.00>. At that start <00:31.00> would become <00:01.00>, as the long-text
    // test shows, and an offsetMs of 500 brings it to <00:00.50>. An empty piece is its mark
    // alone, and UTF-8 output has no mark.
    const std::vector<Case> cases{
        {"today's GBK piece",
         TextEncoding::Gbk,
         OutputEncoding::Same,
         {},
         {{"[00:01.00]", "\xD6\xD0"}, {"[00:02.00]", " "}},
         0,
         0,
         "[00:01.00]\xD6\xD0\r\n[00:02.00] \r\n"},
        {"an empty piece with a mark is the mark alone",
         TextEncoding::Utf8,
         OutputEncoding::Same,
         {},
         {},
         0,
         0,
         "\xEF\xBB\xBF"},
        {"an empty GBK piece is empty", TextEncoding::Gbk, OutputEncoding::Utf8, {}, {}, 0, 0, ""},
        {"headers first",
         TextEncoding::Gbk,
         OutputEncoding::Same,
         title,
         {{"[00:01.00]", "a"}},
         0,
         0,
         "[ti:Song]\r\n[ar:\xB8\xE8]\r\n[00:01.00]a\r\n"},
        {"headers converted",
         TextEncoding::Gbk,
         OutputEncoding::Utf8Bom,
         title,
         {},
         0,
         0,
         "\xEF\xBB\xBF[ti:Song]\r\n[ar:\xE6\xAD\x8C]\r\n"},
        {"word timings count from the piece",
         TextEncoding::Gbk,
         OutputEncoding::Same,
         {},
         {{"[00:00.50]", "<00:30.50>a <00:29.00>b"}},
         3000,
         0,
         "[00:00.50]<00:00.50>a <00:00.00>b\r\n"},
        {"word timings follow the offset",
         TextEncoding::Utf8,
         OutputEncoding::Utf8,
         {},
         {{"[00:00.00]", "<00:31.00>a"}},
         3000,
         500,
         "[00:00.00]<00:00.50>a\r\n"},
        {"UTF-16 line ends too",
         TextEncoding::Utf16Le,
         OutputEncoding::Same,
         {{1, "[ti:x]"}},
         {{"[00:01.00]", "<00:01.00>y"}},
         0,
         0,
         "\xFF\xFE" + utf16le("[ti:x]\r\n[00:01.00]<00:01.00>y\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameBytes(
            piece(c.input, c.output, c.headers, c.lines, c.pieceStart, c.offsetMs), c.expected));
    }
}

TEST(PieceLineWriter, WritesALongTextThroughEveryStage) {
    // A text of several slices with timings across their borders comes out whole.
    std::string text;
    std::string expected;
    // 5000 repeats make a text of several slices, with a two-byte character and a timing crossing
    // the slice borders.
    for (int i = 0; i < 5000; ++i) {
        text += "\xD6\xD0<00:31.00>";
        expected += "\xE4\xB8\xAD<00:01.00>";
    }
    EXPECT_TRUE(
        sameBytes(piece(TextEncoding::Gbk, OutputEncoding::Utf8, {}, {{"[00:01.00]", text}}, 3000),
                  "[00:01.00]" + expected + "\r\n"));
}

struct Row {
    std::size_t line;
    std::string text;
};

std::optional<FailureFacts> checkFailure(const std::vector<Row>& rows,
                                         const std::vector<HeaderLine>& headers, TextEncoding input,
                                         OutputEncoding output) {
    auto table = std::make_unique<EntryTable>();
    std::vector<RecordOrigin> origins;
    for (const Row& row : rows) {
        // The table is filled from index 1: count is raised before each store, so the first row
        // lands in texts[1].
        table->texts[++table->count] = row.text;
        // Each origin holds the row's input line and its text length.
        origins.push_back({row.line, row.text.size()});
    }
    OutputEncoder encoder(input, output, "song.lrc");
    try {
        checkEncodable(*table, origins, headers, encoder);
    } catch (const JobFailure& failure) {
        return failure.facts();
    }
    return std::nullopt;
}

TEST(PieceLineWriter, ChecksEveryTextAndHeaderInInputOrder) {
    const std::string emoji = "\xF0\x9F\x98\x80";
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<HeaderLine> headers;
        std::optional<std::size_t> failingLine;
    };
    const std::vector<Case> cases{
        {"all convert", {{2, "a"}, {2, "a"}, {3, "\xE2\x82\xAC"}}, {{1, "[ti:x]"}}, std::nullopt},
        {"a text", {{2, "a"}, {5, emoji}, {7, emoji}}, {{1, "[ti:x]"}}, 5},
        {"a header before the text", {{5, emoji}}, {{1, "[ti:x]"}, {4, "[ar:" + emoji + "]"}}, 4},
        {"a text before the header", {{3, emoji}}, {{4, "[ar:" + emoji + "]"}}, 3},
        {"a header after every text", {{3, "a"}}, {{9, "[ar:" + emoji + "]"}}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure =
            checkFailure(c.rows, c.headers, TextEncoding::Utf8, OutputEncoding::Gbk);
        ASSERT_EQ(failure.has_value(), c.failingLine.has_value());
        if (failure) {
            EXPECT_EQ(failure->kind, FailureKind::Unencodable);
            EXPECT_EQ(failure->line, *c.failingLine);
            EXPECT_EQ(failure->value, "U+1F600");
        }
    }
    // An invalid GBK pair in GBK input is reported as Undecodable on its own line, 6.
    const auto undecodable =
        checkFailure({{2, "ok"}, {6, "\xA1\x40"}}, {}, TextEncoding::Gbk, OutputEncoding::Utf8);
    ASSERT_TRUE(undecodable.has_value());
    EXPECT_EQ(undecodable->kind, FailureKind::Undecodable);
    EXPECT_EQ(undecodable->line, 6u);
}

}  // namespace
}  // namespace tesmoro
