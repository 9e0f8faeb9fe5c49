/*
 * Checks that readCueSheetText turns each track start after the first into a cut in hundredths of
 * a second, with no fault. The cases cover frame rounding, index 00 lines, minutes past 59,
 * lower-case keywords with LF line ends, and a UTF-8 mark in front of a non-UTF-8 title.
 */
#include "engine/cue_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesmoro {
namespace {

// Track 1 starts at 00:00:33 and is never a cut. Track 2 gets the given INDEX lines in order, so
// each case changes only where the second track starts.
std::string sheet(const std::vector<std::string>& secondTrackIndexes) {
    std::string text =
        "REM GENRE Speech\r\nFILE \"lesson.flac\" WAVE\r\n  TRACK 01 AUDIO\r\n"
        "    TITLE \"Intro\"\r\n    INDEX 01 00:00:33\r\n  TRACK 02 AUDIO\r\n";
    for (const auto& index : secondTrackIndexes)
        text += "    INDEX " + index + "\r\n";
    return text;
}

TEST(CueSheet, CutsWhereTheTracksAfterTheFirstStart) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::int64_t> cuts;
    };
    // Times are minutes:seconds:frames at 75 frames a second. For example, 29:41:45 is 178100
    // hundredths plus 45 × 100 / 75 = 60, giving 178160.
    const Case cases[] = {
        {"frames round half up to hundredths: 1 frame is 1.33", sheet({"01 00:01:01"}), {101}},
        {"2 frames are 2.67", sheet({"01 00:01:02"}), {103}},
        {"an index 00 before the track's start is passed over",
         sheet({"00 29:39:00", "01 29:41:45"}),
         {178160}},
        {"minutes beyond 59", sheet({"01 75:00:00"}), {450000}},
        {"keywords in any case, LF line ends",
         "file \"a.mp3\" MP3\ntrack 1 audio\nindex 01 00:00:00\ntrack 2 audio\nindex 01 00:10:00\n",
         {1000}},
        {"a UTF-8 mark and a GBK title",
         "\xEF\xBB\xBF"
         "FILE \"\xB8\xE8.wav\" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n"
         "TRACK 02 AUDIO\r\nTITLE \"\xB8\xE8\"\r\nINDEX 01 01:00:00\r\n",
         {6000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CueSheetReading reading = readCueSheetText(c.text);
        EXPECT_EQ(reading.fault, SourceFault::None);
        EXPECT_EQ(reading.cuts, c.cuts);
    }
}

}  // namespace
}  // namespace tesmoro
