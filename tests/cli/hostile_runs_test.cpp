// The real tesmoro-split given what a hostile user gives it: a FIFO as the CUE sheet,
// a sheet that a piece would replace, two INPUTs whose pieces take the same names, a
// recording named like the lyrics, and sheets with a track started twice or out of
// order. Every run is killed if it still runs at a short deadline, so none can hang.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "tests/support/byte_files.h"
#include "tests/support/child_process.h"
#include "tests/support/program_folder.h"

namespace tesmoro::cli {
namespace {

namespace fs = std::filesystem;
using testing::fileNames;
using testing::kNoNames;
using testing::ProcessResult;
using testing::readFile;
using testing::writeFile;

// A run that does no audio work ends in well under a second; this only stops a hang.
constexpr std::chrono::milliseconds kQuick{10000};

constexpr const char* kLyrics = "[00:01.00]a\r\n[02:30.00]b\r\n";
constexpr const char* kTwoTracks =
    "FILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    INDEX 01 02:00:00\r\n";

std::string lines(const std::vector<std::string>& each) {
    std::string text;
    for (const std::string& line : each)
        text += line + "\n";
    return text;
}

class HostileRuns : public testing::ProgramFolder {
protected:
    ProcessResult splitQuickly(const std::vector<std::string>& args) const {
        const ProcessResult result = splitWithin(kQuick, args);
        EXPECT_FALSE(result.killedAtDeadline) << "the run blocked";
        return result;
    }
};

// Anything but a regular file as the sheet is a bad command line at once: a FIFO
// without a writer does not make the run wait, nor does an endless device.
TEST_F(HostileRuns, RefusesAFifoADeviceOrAFolderAsTheCueSheetAtOnce) {
    placeInput(kLyrics);
    ASSERT_EQ(::mkfifo((work() / "s.cue").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", work() / "z.cue");
    fs::create_directory(work() / "d.cue");
    for (const char* sheet : {"s.cue", "z.cue", "d.cue"}) {
        SCOPED_TRACE(sheet);
        const ProcessResult result = splitQuickly({"--cue", sheet, "-o", outArg(), "song.lrc"});
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  lines({"tesmoro-split: --cue '" + std::string(sheet) + "': not a regular file"}));
        EXPECT_EQ(outputNames(), kNoNames);
        EXPECT_EQ(scratchNames(), kNoNames);
    }
    expectInputUnchanged();
}

TEST_F(HostileRuns, RefusesASheetWithATrackStartedTwiceOrOutOfOrderByItsLine) {
    placeInput(kLyrics);
    struct Case {
        const char* name;
        const char* sheet;
        const char* error;
    };
    const Case cases[] = {
        {"two INDEX 01 in one track",
         "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n"
         "  INDEX 01 01:00:00\n  INDEX 01 02:00:00\n",
         "line 6: track 2 has a second INDEX 01"},
        {"a track that starts before the one above",
         "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 01:00:00\n TRACK 02 AUDIO\n"
         "  INDEX 01 00:30:00\n",
         "line 5: track 2 does not start after the track before it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(work() / "bad.cue", c.sheet);
        const ProcessResult result = splitQuickly({"--cue", "bad.cue", "-o", outArg(), "song.lrc"});
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_EQ(result.err, lines({"tesmoro-split: --cue 'bad.cue', " + std::string(c.error)}));
        EXPECT_EQ(outputNames(), kNoNames);
    }
}

// The sheet is an input of the run: the piece of its name is not written over it, and
// the run fails naming it.
TEST_F(HostileRuns, NoPieceReplacesTheCueSheet) {
    placeInput(kLyrics);
    writeFile(work() / "song2.lrc", kTwoTracks);
    const ProcessResult result = splitQuickly({"--cue", "song2.lrc", "song.lrc"});
    testing::expectJobFailed(
        result, "cannot create '" + (work() / "song2.lrc").string() + "': it is the input file");
    EXPECT_EQ(readFile(work() / "song2.lrc"), kTwoTracks);
    EXPECT_EQ(readFile(work() / "song1.lrc"), "[00:01.00]a\r\n");
    expectInputUnchanged();
}

// Two INPUTs whose pieces would take the same names: the run is refused before the
// first is split, naming both and a file both would write.
TEST_F(HostileRuns, RefusesTwoInputsWhosePiecesTakeTheSameNames) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string first;
        std::string second;
        std::string clash;  // under work/, or under out/ with -o
    };
    const std::string out = outArg();
    const Case cases[] = {
        {"one name from two folders into one",
         {"-M", "2", "-o", out, "x/song.lrc", "y/song.lrc"},
         "x/song.lrc",
         "y/song.lrc",
         out + "song1.lrc"},
        {"a name and it followed by digits",
         {"-M", "2", "song.lrc", "song1.lrc"},
         "song.lrc",
         "song1.lrc",
         (work() / "song11.lrc").string()},
        {"one INPUT twice",
         {"--at", "1:00", "x/song.lrc", "./x/song.lrc"},
         "x/song.lrc",
         "./x/song.lrc",
         work().string() + "/./x/song1.lrc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        fs::create_directories(work() / "x");
        fs::create_directories(work() / "y");
        for (const char* input : {"x/song.lrc", "y/song.lrc", "song.lrc", "song1.lrc"})
            writeFile(work() / input, kLyrics);
        const ProcessResult result = splitQuickly(c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, lines({messages::kOutputsClash,
                                     "tesmoro-split: '" + c.first + "' and '" + c.second +
                                         "' would both write '" + c.clash + "'"}));
        EXPECT_EQ(outputNames(), kNoNames);
        EXPECT_EQ(fileNames(work() / "x"), std::set<std::string>{"song.lrc"});
        EXPECT_EQ(fileNames(work() / "y"), std::set<std::string>{"song.lrc"});
        EXPECT_EQ(scratchNames(), kNoNames);
    }
}

// A recording named .lrc would be cut into the lyrics' own names; it is refused before
// any audio work, so the run needs no audio module to say so. A recording with audio
// pieces is refused as well: they have their own sound.
TEST_F(HostileRuns, RefusesRecordingsThatCannotBeCutBeforeAnyAudioWork) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    };
    const Case cases[] = {
        {"a recording named .lrc",
         {"-v", "--at", "2:00", "--audio", "rec.lrc", "song.lrc"},
         2,
         lines({messages::kLrcRecording,
                "tesmoro-split: the recording's pieces would take the names of the LRC pieces: "
                "its extension is \"lrc\""})},
        {"a recording with audio pieces",
         {"--audio", "rec.mp3", "--piece", "p1.mp3", "--piece", "p2.mp3", "song.lrc"},
         64,
         lines({"tesmoro-split: --audio and --piece cannot be given together",
                "Usage: tesmoro-split [-o FOLDER] [-p PREFIX] [-H HOURS] [-M MINUTES] [-S "
                "SECONDS] [--at TIMES | --cue FILE | --piece FILE... | --chapters FILE] "
                "[--audio FILE] [--carry-line] [--keep-header] [--apply-offset] [--encoding "
                "NAME] [-v] INPUT...",
                "Try 'tesmoro-split --help' for more information."})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        placeInput(kLyrics);
        for (const char* recording : {"rec.lrc", "rec.mp3", "p1.mp3", "p2.mp3"})
            writeFile(work() / recording, "ID3 not really a recording");
        const ProcessResult result = splitQuickly(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(fileNames(work()),
                  (std::set<std::string>{"song.lrc", "rec.lrc", "rec.mp3", "p1.mp3", "p2.mp3"}));
        EXPECT_EQ(readFile(work() / "rec.lrc"), "ID3 not really a recording");
        EXPECT_EQ(scratchNames(), kNoNames);
        expectInputUnchanged();
    }
}

}  // namespace
}  // namespace tesmoro::cli
