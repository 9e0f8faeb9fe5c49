// CUE sheets that give no cuts: each refusal with the sheet's line at fault, and the
// failure the job sees for a sheet on disk that is refused.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cue_sheet.h"
#include "engine/job_failure.h"
#include "tests/support/byte_files.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

using testing::TempFolder;
using testing::writeFile;

// The sheet's start: one FILE, track 1 from 00:00:00, then track 2's header (line 4).
std::string twoTracksThen(const std::string& rest) {
    return "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n" + rest;
}

TEST(CueSheetRefusals, NamesWhatIsWrongAndTheLine) {
    struct Case {
        const char* name;
        std::string sheet;
        std::size_t line;
        SourceFault fault;
        std::size_t track = 0;   // the track at fault, where the fault names one
        std::string value = {};  // the INDEX time as written, for IndexTimeUnread
    };
    const Case cases[] = {
        {"two files",
         "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
         "FILE \"b.wav\" WAVE\n TRACK 02 AUDIO\n  INDEX 01 01:00:00\n",
         4, SourceFault::SheetManyFiles},
        {"one track", "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n", 0,
         SourceFault::SheetFewTracks},
        {"no track at all", "FILE \"a.wav\" WAVE\nINDEX 01 00:00:00\n", 0,
         SourceFault::SheetFewTracks},
        {"an empty sheet", "", 0, SourceFault::SheetFewTracks},
        {"the last track without its start", twoTracksThen("  INDEX 00 01:00:00\n"), 4,
         SourceFault::TrackWithoutStart, 2},
        {"a track without its start before the next",
         twoTracksThen(" TRACK 03 AUDIO\n  INDEX 01 02:00:00\n"), 4, SourceFault::TrackWithoutStart,
         2},
        {"frames beyond 74", twoTracksThen("  INDEX 01 01:00:75\n"), 5,
         SourceFault::IndexTimeUnread, 2, "01:00:75"},
        {"seconds beyond 59", twoTracksThen("  INDEX 01 01:60:00\n"), 5,
         SourceFault::IndexTimeUnread, 2, "01:60:00"},
        {"two parts", twoTracksThen("  INDEX 01 01:00\n"), 5, SourceFault::IndexTimeUnread, 2,
         "01:00"},
        {"four parts", twoTracksThen("  INDEX 01 01:00:00:00\n"), 5, SourceFault::IndexTimeUnread,
         2, "01:00:00:00"},
        {"an empty part", twoTracksThen("  INDEX 01 01::00\n"), 5, SourceFault::IndexTimeUnread, 2,
         "01::00"},
        {"a sign", twoTracksThen("  INDEX 01 -1:00:00\n"), 5, SourceFault::IndexTimeUnread, 2,
         "-1:00:00"},
        {"no time", twoTracksThen("  INDEX 01\n"), 5, SourceFault::IndexTimeUnread, 2, ""},
        {"track 2 at the recording's start", twoTracksThen("  INDEX 01 00:00:00\n"), 5,
         SourceFault::TrackNotLater, 2},
        {"two INDEX 01 in one track",
         "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n"
         "  INDEX 01 01:00:00\n  INDEX 01 02:00:00\n",
         6, SourceFault::TrackTwoStarts, 2},
        {"two starts in the first track",
         "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n  INDEX 1 00:30:00\n"
         " TRACK 02 AUDIO\n  INDEX 01 01:00:00\n",
         4, SourceFault::TrackTwoStarts, 1},
        {"track 2 before track 1",
         "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:30:00\n TRACK 02 AUDIO\n"
         "  INDEX 01 00:10:00\n",
         5, SourceFault::TrackNotLater, 2},
        {"track 2 where track 1 starts",
         "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:30:00\n TRACK 02 AUDIO\n"
         "  INDEX 00 00:20:00\n  INDEX 01 00:30:00\n",
         6, SourceFault::TrackNotLater, 2},
        {"track 3 before track 2",
         "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n"
         "  INDEX 01 05:00:00\n TRACK 03 AUDIO\n  INDEX 01 04:59:74\n",
         7, SourceFault::TrackNotLater, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CueSheetReading reading = readCueSheetText(c.sheet);
        EXPECT_EQ(reading.fault, c.fault);
        EXPECT_EQ(reading.line, c.line);
        if (c.track > 0) {
            EXPECT_EQ(reading.track, c.track);
        }
        EXPECT_EQ(reading.value, c.value);
        EXPECT_TRUE(reading.cuts.empty());
    }
    // An INDEX 00 of the next track before the last INDEX 01 is no start: it passes.
    EXPECT_EQ(readCueSheetText("TRACK 1 AUDIO\nINDEX 01 00:00:00\nTRACK 2 AUDIO\nINDEX 00 "
                               "00:00:00\nINDEX 01 00:01:00\n")
                  .cuts,
              std::vector<std::int64_t>{100});
}

// A refused sheet on disk fails the job with its shown name, the line and the fault
// with its facts, which each front words in its own place.
TEST(CueSheetRefusals, ASheetOnDiskFailsWithItsNameLineAndReason) {
    TempFolder folder;
    writeFile(folder / "bad.cue", twoTracksThen("  INDEX 01 01:00:75\n"));
    try {
        readCueSheet(folder / "bad.cue", "shown.cue");
        ADD_FAILURE() << "read";
    } catch (const JobFailure& failure) {
        EXPECT_EQ(failure.facts().kind, FailureKind::BadCutSource);
        EXPECT_EQ(failure.facts().path, "shown.cue");
        EXPECT_EQ(failure.facts().line, 5u);
        EXPECT_EQ(failure.facts().fault, SourceFault::IndexTimeUnread);
        EXPECT_EQ(failure.facts().value, "01:00:75");
        EXPECT_EQ(failure.facts().input, FailedInput::CueSheet);
    }
}

}  // namespace
}  // namespace tesmoro
