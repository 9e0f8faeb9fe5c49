// The command line's words for what a cut source or a list of times gives that cannot
// be cut on, and the real program reading lists of times typed with every separator.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/failure_text.h"
#include "cli/run.h"
#include "engine/cut_plan.h"
#include "engine/job_failure.h"
#include "engine/messages.h"
#include "engine/split_job.h"
#include "tests/support/program_folder.h"

namespace tesmoro::cli {
namespace {

// describeFailure turns FailureFacts into one line: the quoted path, ", line N" only in the cases
// that set .line, then the fault. A .count shows up only where the text uses it, as in the track
// numbers.
TEST(SourceFaultWords, EachFaultIsOneEnglishLineWithItsFacts) {
    struct Case {
        FailureFacts facts;
        const char* words;
    };
    // In the last case the times are hundredths of a second: 1500 prints as 00:15.00 and 6000 as
    // 01:00.00.
    const Case cases[] = {
        {{.kind = FailureKind::BadCutSource, .path = "a.cue", .fault = SourceFault::SheetTooLarge},
         "'a.cue': larger than any CUE sheet (1 MiB)"},
        {{.kind = FailureKind::BadCutSource,
          .path = "a.cue",
          .line = 3,
          .fault = SourceFault::SheetNotUtf16},
         "'a.cue', line 3: the sheet is not well-formed UTF-16"},
        {{.kind = FailureKind::BadCutSource,
          .path = "a.cue",
          .line = 4,
          .fault = SourceFault::SheetManyFiles},
         "'a.cue', line 4: the sheet names more than one FILE"},
        {{.kind = FailureKind::BadCutSource, .path = "a.cue", .fault = SourceFault::SheetFewTracks},
         "'a.cue': the sheet has fewer than two tracks"},
        {{.kind = FailureKind::BadCutSource,
          .path = "a.cue",
          .line = 4,
          .count = 2,
          .fault = SourceFault::TrackWithoutStart},
         "'a.cue', line 4: track without INDEX 01"},
        {{.kind = FailureKind::BadCutSource,
          .path = "a.cue",
          .line = 6,
          .count = 2,
          .fault = SourceFault::TrackTwoStarts},
         "'a.cue', line 6: track 2 has a second INDEX 01"},
        {{.kind = FailureKind::BadCutSource,
          .path = "a.cue",
          .line = 5,
          .value = "01:00:75",
          .count = 2,
          .fault = SourceFault::IndexTimeUnread},
         "'a.cue', line 5: INDEX time '01:00:75' does not read as mm:ss:ff"},
        {{.kind = FailureKind::BadCutSource,
          .path = "a.cue",
          .line = 7,
          .count = 3,
          .fault = SourceFault::TrackNotLater},
         "'a.cue', line 7: track 3 does not start after the track before it"},
        {{.kind = FailureKind::BadCutSource,
          .path = "book.m4b",
          .count = 1,
          .fault = SourceFault::FewChapters},
         "'book.m4b': fewer than two chapters"},
        {{.kind = FailureKind::BadCutSource,
          .path = "p2.mp3",
          .fault = SourceFault::PieceBeforeEarlier,
          .time = 1500,
          .earlierTime = 6000},
         "'p2.mp3': starts before the piece given ahead of it (at 00:15.00, before 01:00.00)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // The whole line is compared, so every word and quote mark counts.
        EXPECT_EQ(describeFailure(c.facts), c.words);
    }
}

// readCutTimes parses a list, and describeCutTimeFault words its fault, quoting the time as the
// user typed it while the earlier time appears in the normalised mm:ss.ff form.
TEST(CutTimeFaultWords, NameTheTimeAsTyped) {
    struct Case {
        const char* list;
        const char* words;
    };
    // Two separators in a row give an empty time ''. The spaces around "0" are dropped before it
    // is quoted. 0:30 after 1:00 is named against 01:00.00.
    const Case cases[] = {
        {"1:00,,2:00", "time '': does not read as [[h:]mm:]ss[.f]"},
        {"1:00\xEF\xBC\x8C"
         "abc",
         "time 'abc': does not read as [[h:]mm:]ss[.f]"},
        {"1:00\n0:30", "time '0:30' is not later than 01:00.00"},
        {"1:00 1:61", "time '1:61': a field after the first is beyond 59"},
        {"  0 ", "time '0': a cut at 0 makes no piece"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // Only the fault of the parse is worded here; the times that were read are not checked.
        EXPECT_EQ(describeCutTimeFault(readCutTimes(c.list).fault), c.words);
    }
}

using CutTimeSeparators = testing::ProgramFolder;

// The same three cuts, however the list is separated, give the same four files.
TEST_F(CutTimeSeparators, EverySeparatorGivesTheSameFiles) {
    // Four entries one minute apart at x:10. Cuts at 1:00, 2:00 and 3:00 leave one entry in each
    // of four pieces, named after the input because no -p is given.
    const std::string lyrics = "[00:10.00]a\r\n[01:10.00]b\r\n[02:10.00]c\r\n[03:10.00]d\r\n";
    // The same three times separated by commas, by the escaped multi-byte separators, by runs of
    // spaces, by newlines (with CRLF, a blank line and a trailing newline), and by a mix with tabs
    // and spaces around a separator.
    const char* lists[] = {
        "1:00,2:00,3:00",
        "1:00\xEF\xBC\x8C"
        "2:00\xE3\x80\x81"
        "3:00",
        "1:00 2:00   3:00",
        "1:00\n2:00\r\n\r\n3:00\n",
        " 1:00 ,\t2:00 \xEF\xBC\x8C 3:00 ",
    };
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        // Outputs from the previous list are removed so that outputNames sees only this run's
        // files.
        clearFolders();
        placeInput(lyrics);
        const testing::ProcessResult result = split({"-o", outArg(), "--at", list, "song.lrc"});
        testing::expectJobCompleted(result);
        EXPECT_EQ(outputNames(),
                  (std::set<std::string>{"song1.lrc", "song2.lrc", "song3.lrc", "song4.lrc"}));
        expectInputUnchanged();
    }
}

// Two commas in a row are a bad command line, named by the empty time between them.
TEST_F(CutTimeSeparators, TwoCommasInARowAreABadCommandLine) {
    // Each list leaves an empty time: two commas, two of the escaped separators, a comma and
    // another separator with only a space between them, and a comma at the end. A trailing newline
    // is accepted in the test above.
    const char* lists[] = {"1:00,,2:00",
                           "1:00\xEF\xBC\x8C\xEF\xBC\x8C"
                           "2:00",
                           "1:00, \xE3\x80\x81"
                           "2:00",
                           "1:00,"};
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        clearFolders();
        placeInput("[00:10.00]a\r\n");
        const testing::ProcessResult result = split({"-o", outArg(), "--at", list, "song.lrc"});
        EXPECT_EQ(result.exitCode, static_cast<int>(ExitCode::BadCommandLine));
        // Only the first line of standard error is checked; whatever follows it is left free.
        EXPECT_TRUE(result.err.starts_with(
            "tesmoro-split: --at: time '': does not read as [[h:]mm:]ss[.f]\n"))
            << result.err;
        // A refused command line writes no output.
        EXPECT_EQ(outputNames(), std::set<std::string>{});
        expectInputUnchanged();
    }
}

// The command line heads a failure with the input it is about, as the window does.
TEST_F(CutTimeSeparators, AFailedRunIsHeadedByTheInputThatFailed) {
    // --chapters names none.m4b, which does not exist, so the run must fail.
    placeInput("[00:10.00]a\r\n");
    const testing::ProcessResult result =
        split({"-o", outArg(), "--chapters", (work() / "none.m4b").string(), "song.lrc"});
    EXPECT_EQ(result.exitCode, 1);
    // Without the module the package is named; with it the missing file is.
    const bool moduleMissing = result.err.starts_with(messages::kNeedAudioModule);
    const std::string head =
        std::string(moduleMissing ? messages::kNeedAudioModule : messages::kBadAudioFile) + "\n";
    EXPECT_TRUE(result.err.starts_with(head)) << result.err;
    EXPECT_EQ(outputNames(), std::set<std::string>{});
}

}  // namespace
}  // namespace tesmoro::cli
