/*
 * Tests the line splitting. splitLines cuts a whole text at CR LF, a lone CR or a lone LF.
 * LineStream reads lines from a ByteSource in blocks, handing each line out as pieces no larger
 * than a block. The block test uses splitLines as its reference, so the two must agree on every
 * content at every block size. The last test covers readLine, skipLine, atEnd and the JobFailure
 * thrown when reading past the end.
 */
#include "engine/line_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/byte_source.h"

namespace tesmoro {
namespace {

TEST(SplitLines, EndsLinesAtCrLfCrAndLf) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    };
    // A final line end adds no empty line, and empty content gives no lines. LF followed by CR is
    // two ends, not a pair, hence the empty middle line in "lf then cr". A lone CR LF is one empty
    // line.
    const Case cases[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"no last end", "a\r\nb", {"a", "b"}},
        {"cr only", "a\rb\r", {"a", "b"}},
        {"lf only", "a\nb\n", {"a", "b"}},
        {"crlf then lf", "a\r\n\nb", {"a", "", "b"}},
        {"lf then cr", "a\n\rb", {"a", "", "b"}},
        {"empty last line", "a\r\n\r\n", {"a", ""}},
        {"nothing", "", {}},
        {"lone crlf", "\r\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        for (const std::string_view line : splitLines(c.content))
            lines.emplace_back(line);
        EXPECT_EQ(lines, c.lines);
    }
}

// Lines read through blocks of every small size: a block may end between CR and LF,
// or right after a line end, and the lines stay the same.
TEST(LineStream, FindsTheSameLinesWhereverABlockEnds) {
    const std::string contents[] = {
        "a\r\nb\r\n",
        "a\rb\r",
        "a\nb\n",
        "a\r\n\nb",
        "a\n\rb",
        "a\r\n\r\n",
        "\r\n",
        "\r",
        "\n\n",
        "abc",
        "[00:01.00]x\r\n[00:02.00]yz\r\r\n\n",
    };
    for (const std::string& content : contents) {
        const std::vector<std::string> expected = splitLines(content);
        // Sizes run from 1 to one past the content length, so every point between CR and LF is
        // tried as a block end, and so is the whole content in one block.
        for (std::size_t blockSize = 1; blockSize <= content.size() + 1; ++blockSize) {
            SCOPED_TRACE(::testing::PrintToString(content) + " in blocks of " +
                         std::to_string(blockSize));
            StringSource source(content);
            LineStream stream(source, blockSize);
            std::vector<std::string> lines;
            while (!stream.atEnd()) {
                std::string line;
                // A line is the concatenation of pieces up to the first one flagged lineEnds.
                for (;;) {
                    const LineStream::Piece piece = stream.nextPiece();
                    EXPECT_LE(piece.bytes.size(), blockSize);
                    line += piece.bytes;
                    if (piece.lineEnds)
                        break;
                }
                lines.push_back(line);
            }
            EXPECT_EQ(lines, expected);
        }
    }
}

TEST(LineStream, ReadsSkipsAndFailsPastTheEnd) {
    StringSource source("one\r\ntwo\rthree");
    // With blocks of 4, the first block "one\r" ends between CR and LF, and the line must still
    // come out as "one".
    LineStream stream(source, 4);
    const FailureFacts ended{.kind = FailureKind::ReadScratch, .path = "lrccon.tmp"};
    // Set beforehand to show that readLine replaces the string rather than appending to it.
    std::string line = "left over";
    stream.readLine(line, ended);
    EXPECT_EQ(line, "one");
    // Drops "two", which ends at the lone CR.
    stream.skipLine(ended);
    stream.readLine(line, ended);
    EXPECT_EQ(line, "three");
    // "three" has no line end but still counts as a line, and after it the stream is at its end.
    EXPECT_TRUE(stream.atEnd());
    try {
        stream.readLine(line, ended);
        ADD_FAILURE() << "read past the end";
    } catch (const JobFailure& failure) {
        // The failure carries the facts passed to readLine.
        EXPECT_EQ(failure.facts().kind, FailureKind::ReadScratch);
        EXPECT_EQ(failure.facts().path, "lrccon.tmp");
    }
}

}  // namespace
}  // namespace tesmoro
