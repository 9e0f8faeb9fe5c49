// The titles and performers of a CUE sheet, in every encoding a sheet comes in: each
// reaches the engine as UTF-8, and the cuts read as well as from a UTF-8 sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/characters.h"
#include "engine/cue_sheet.h"

namespace tesmoro {
namespace {

// A sheet of two tracks: the album's title and performer, track 1's title, and track 2
// with a title and a performer of its own. `text` holds the UTF-8 of each.
struct SheetTexts {
    std::string albumTitle = "专辑名";
    std::string albumPerformer = "歌手甲";
    std::string first = "第一首";
    std::string second = "第二首";
    std::string secondPerformer = "歌手乙";
};

std::string sheetText(const SheetTexts& t) {
    return "REM GENRE Pop\r\nPERFORMER \"" + t.albumPerformer + "\"\r\nTITLE \"" + t.albumTitle +
           "\"\r\nFILE \"rec.flac\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"" + t.first +
           "\"\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE \"" + t.second +
           "\"\r\n    PERFORMER \"" + t.secondPerformer + "\"\r\n    INDEX 01 01:30:00\r\n";
}

std::string utf16(std::string_view utf8, TextEncoding encoding) {
    std::string bytes(byteOrderMark(encoding));
    appendUtf16(bytes, utf8, encoding);
    return bytes;
}

// GBK bytes of the texts above.
const SheetTexts kGbk{
    .albumTitle = "\xD7\xA8\xBC\xAD\xC3\xFB",
    .albumPerformer = "\xB8\xE8\xCA\xD6\xBC\xD7",
    .first = "\xB5\xDA\xD2\xBB\xCA\xD7",
    .second = "\xB5\xDA\xB6\xFE\xCA\xD7",
    .secondPerformer = "\xB8\xE8\xCA\xD6\xD2\xD2",
};

TEST(CueSheetTexts, ReadsTitlesAndPerformersInEveryEncodingAsUtf8) {
    const SheetTexts utf8;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-8 without a mark", sheetText(utf8)},
        {"UTF-8 with its mark", std::string(kUtf8ByteOrderMark) + sheetText(utf8)},
        {"UTF-16LE", utf16(sheetText(utf8), TextEncoding::Utf16Le)},
        {"UTF-16BE", utf16(sheetText(utf8), TextEncoding::Utf16Be)},
        {"GBK, which does not read as UTF-8", sheetText(kGbk)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CueSheetReading reading = readCueSheetText(c.bytes);
        EXPECT_EQ(reading.fault, SourceFault::None);
        EXPECT_EQ(reading.cuts, std::vector<std::int64_t>{9000});
        EXPECT_EQ(reading.album.title, "专辑名");
        EXPECT_EQ(reading.album.performer, "歌手甲");
        ASSERT_EQ(reading.tracks.size(), 2u);
        EXPECT_EQ(reading.tracks[0].title, "第一首");
        EXPECT_EQ(reading.tracks[0].performer, "");
        EXPECT_EQ(reading.tracks[1].title, "第二首");
        EXPECT_EQ(reading.tracks[1].performer, "歌手乙");
    }
}

TEST(CueSheetTexts, TakesQuotedAndUnquotedTextsAndLeavesOutWhatDoesNotDecode) {
    SheetTexts gbkWithBadTitle = kGbk;
    gbkWithBadTitle.second = "\xFF\xFF";
    struct Case {
        const char* name;
        SheetTexts texts;
        SheetTexts expected;
    };
    const Case cases[] = {
        {"a quote inside the quotes stays", {.first = "Say \"hi\""}, {.first = "Say \"hi\""}},
        {"an empty title", {.first = ""}, {.first = ""}},
        // The sheet is GBK as a whole, for no UTF-8 reads 0xFF; a text of bytes that
        // are no GBK either gives nothing, the others read.
        {"a GBK sheet with a text that is not GBK", gbkWithBadTitle, {.second = ""}},
        {"ASCII only",
         {.first = "Intro", .second = "Outro"},
         {.first = "Intro", .second = "Outro"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CueSheetReading reading = readCueSheetText(sheetText(c.texts));
        ASSERT_EQ(reading.fault, SourceFault::None);
        ASSERT_EQ(reading.tracks.size(), 2u);
        EXPECT_EQ(reading.album.title, c.expected.albumTitle);
        EXPECT_EQ(reading.tracks[0].title, c.expected.first);
        EXPECT_EQ(reading.tracks[1].title, c.expected.second);
        EXPECT_EQ(reading.tracks[1].performer, c.expected.secondPerformer);
    }

    // Unquoted, the rest of the line; before the first TRACK, the album's.
    const CueSheetReading unquoted = readCueSheetText(
        "TITLE Late Night Radio  \nFILE a.wav WAVE\nTRACK 1 AUDIO\nPERFORMER\tThe Band\n"
        "INDEX 01 00:00:00\nTRACK 2 AUDIO\nINDEX 01 00:05:00\n");
    EXPECT_EQ(unquoted.album.title, "Late Night Radio");
    ASSERT_EQ(unquoted.tracks.size(), 2u);
    EXPECT_EQ(unquoted.tracks[0].performer, "The Band");
    EXPECT_EQ(unquoted.tracks[1].performer, "");

    // Behind a UTF-8 mark, GBK bytes are no UTF-8: that title is left out.
    const CueSheetReading marked =
        readCueSheetText(std::string(kUtf8ByteOrderMark) + sheetText(kGbk));
    ASSERT_EQ(marked.tracks.size(), 2u);
    EXPECT_EQ(marked.tracks[0].title, "");
    EXPECT_EQ(marked.cuts, std::vector<std::int64_t>{9000});
}

TEST(CueSheetTexts, RefusesIllFormedUtf16AtItsLine) {
    std::string bytes =
        utf16("FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"", TextEncoding::Utf16Le);
    bytes += std::string("\x00\xDC", 2);  // a low surrogate alone
    bytes += utf16("\"\nINDEX 01 00:00:00\n", TextEncoding::Utf16Le).substr(2);
    const CueSheetReading reading = readCueSheetText(bytes);
    EXPECT_EQ(reading.fault, SourceFault::SheetNotUtf16);
    EXPECT_EQ(reading.line, 3u);
    EXPECT_TRUE(reading.cuts.empty());
}

}  // namespace
}  // namespace tesmoro
