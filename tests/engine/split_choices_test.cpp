/*
 * Tests how user choices become a split request and which combinations are refused.
 * buildSplitRequest turns SplitChoices into either a SplitRequest or a Refusal: it keeps only the
 * fields of the chosen cut source, parses cut-time text into hundredths, and adds the recording
 * only when cutting audio was chosen. SplitJob::run repeats the recording checks on a request
 * however it was built, refusing before it touches files. findOutputClash looks across several
 * runs' settings for two that would write a file of the same name.
 */
#include "engine/split_choices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "tests/support/byte_files.h"
#include "tests/support/recording_job_host.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

using testing::RecordingJobHost;
using testing::TempFolder;

// Every source field holds a value, so each case shows which of them the request drops. settings
// holds input path, output folder, prefix, hours, minutes and seconds.
SplitChoices plainChoices() {
    SplitChoices choices;
    choices.settings = {"/m/song.lrc", "/m/", "song", "0", "30", "0"};
    choices.cueSheet = "/m/album.cue";
    choices.audioParts = {"/m/p1.mp3", "/m/p2.mp3"};
    choices.chaptersFile = "/m/book.m4b";
    choices.cutTimes = "1:00,2:00";
    choices.audioInput = "/m/rec.mp3";
    return choices;
}

// Each source takes only its own file or list; the paths kept for the others, and a
// recording not chosen for cutting, go nowhere.
TEST(BuildSplitRequest, TakesOnlyWhatTheChosenSourceAndRecordingNeed) {
    struct Case {
        const char* name;
        CutSource source;
        bool cutAudio;
        std::vector<std::int64_t> cutTimes;
        std::string cueSheet;
        std::vector<std::string> audioParts;
        std::string chaptersFile;
        std::string audioInput;
    };
    // "1:00,2:00" becomes {6000, 12000} in hundredths. The cue sheet is passed on as a path, not
    // read here.
    const Case cases[] = {
        {"length", CutSource::Length, false, {}, "", {}, "", ""},
        {"times", CutSource::Times, false, {6000, 12000}, "", {}, "", ""},
        {"cue sheet, read by the job", CutSource::CueSheet, false, {}, "/m/album.cue", {}, "", ""},
        {"pieces", CutSource::AudioParts, false, {}, "", {"/m/p1.mp3", "/m/p2.mp3"}, "", ""},
        {"chapters", CutSource::Chapters, false, {}, "", {}, "/m/book.m4b", ""},
        {"times and the recording",
         CutSource::Times,
         true,
         {6000, 12000},
         "",
         {},
         "",
         "/m/rec.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitChoices choices = plainChoices();
        choices.cutSource = c.source;
        choices.cutAudio = c.cutAudio;
        // The request's own input, cue sheet, pieces and recording never appear in
        // protectedInputs; only otherInputs does.
        choices.otherInputs = {"/m/other.lrc"};
        const RequestOrRefusal built = buildSplitRequest(choices);
        ASSERT_FALSE(built.refusal.has_value()) << built.refusal->message;
        const SplitRequest& request = built.request;
        EXPECT_EQ(request.settings.inputPath, "/m/song.lrc");
        EXPECT_EQ(request.cutSource, c.source);
        EXPECT_EQ(request.cutTimes, c.cutTimes);
        EXPECT_EQ(request.cueSheet, c.cueSheet);
        EXPECT_EQ(request.audioParts, c.audioParts);
        EXPECT_EQ(request.chaptersFile, c.chaptersFile);
        EXPECT_EQ(request.audioInput, c.audioInput);
        // Only the other INPUTs: the job protects the files it reads itself.
        EXPECT_EQ(request.protectedInputs, std::vector<std::string>{"/m/other.lrc"});
    }
}

TEST(BuildSplitRequest, RefusesChoicesThatMakeNoRequest) {
    struct Case {
        const char* name;
        CutSource source;
        std::string cutTimes;
        bool cutAudio;
        std::string audioInput;
        const char* message;
        RefusalReason reason;
        bool words;  // the reader says what is wrong
    };
    // words is true only for the two cut-time cases, whose refusals carry a CutTimeFault other
    // than None. Both ".lrc" and ".LRC" are refused, so the extension check ignores case.
    const Case cases[] = {
        {"times out of order", CutSource::Times, "2:00,1:00", false, "", messages::kBadCutTimes,
         RefusalReason::CutTimesUnread, true},
        {"no times at all", CutSource::Times, "", false, "", messages::kBadCutTimes,
         RefusalReason::CutTimesUnread, true},
        {"the recording chosen but not named", CutSource::Length, "", true, "",
         messages::kNoAudioFile, RefusalReason::NoAudioFile, false},
        {"a recording with audio pieces", CutSource::AudioParts, "", true, "/m/rec.mp3",
         messages::kAudioWithPieces, RefusalReason::AudioWithPieces, false},
        {"a recording named .lrc", CutSource::Times, "1:00", true, "/m/rec.lrc",
         messages::kLrcRecording, RefusalReason::LrcRecording, false},
        {"a recording named .LRC", CutSource::Length, "", true, "/m/rec.LRC",
         messages::kLrcRecording, RefusalReason::LrcRecording, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitChoices choices = plainChoices();
        choices.cutSource = c.source;
        choices.cutTimes = c.cutTimes;
        choices.cutAudio = c.cutAudio;
        choices.audioInput = c.audioInput;
        const RequestOrRefusal built = buildSplitRequest(choices);
        ASSERT_TRUE(built.refusal.has_value());
        EXPECT_STREQ(built.refusal->message, c.message);
        EXPECT_EQ(built.refusal->reason, c.reason);
        EXPECT_EQ(built.refusal->cutTimes.kind != CutTimeFault::Kind::None, c.words);
    }
    // A recording not chosen for cutting refuses nothing, whatever its name.
    SplitChoices choices = plainChoices();
    // cutAudio is left as plainChoices gives it here, so the ".lrc" recording is refused neither
    // as a wrong name nor as a recording with pieces.
    choices.cutSource = CutSource::AudioParts;
    choices.audioInput = "/m/rec.lrc";
    EXPECT_FALSE(buildSplitRequest(choices).refusal.has_value());
}

// The job refuses the same pairs when a request holds them however it was made, before
// it reads a byte or asks for the audio module.
TEST(SplitJobCombinations, RefusesTheRecordingWithPiecesAndARecordingNamedLrc) {
    TempFolder folder;
    testing::writeFile(folder / "song.lrc", "[00:01.00]a\r\n[03:00.00]b\r\n");
    struct Case {
        const char* name;
        CutSource source;
        std::vector<std::string> pieces;
        std::string recording;
        RefusalReason reason;
    };
    // The second case refuses pieces even though the source is Times, so the job checks the
    // audioParts list whatever source is chosen.
    const Case cases[] = {
        {"pieces with a recording",
         CutSource::AudioParts,
         {(folder / "p1.mp3").string(), (folder / "p2.mp3").string()},
         (folder / "rec.mp3").string(),
         RefusalReason::AudioWithPieces},
        {"pieces left over from another source",
         CutSource::Times,
         {(folder / "p1.mp3").string()},
         (folder / "rec.mp3").string(),
         RefusalReason::AudioWithPieces},
        {"a recording named .lrc",
         CutSource::Times,
         {},
         (folder / "rec.lrc").string(),
         RefusalReason::LrcRecording},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host's scratch folder does not exist yet. The check at the end shows the refusal
        // came before the job created it or any output.
        RecordingJobHost host(folder / "scratch");
        SplitRequest request;
        request.settings = {(folder / "song.lrc").string(), folder.folderText(), "song"};
        request.cutSource = c.source;
        // A valid cut list is set in every case, so the recording is the only reason left to
        // refuse.
        request.cutTimes = {6000};
        request.audioParts = c.pieces;
        request.audioInput = c.recording;
        const JobReport report = SplitJob(host).run(request);
        EXPECT_EQ(report.outcome, JobOutcome::Refused);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].refusal, c.reason);
        EXPECT_FALSE(std::filesystem::exists(folder / "song1.lrc"));
        EXPECT_FALSE(std::filesystem::exists(folder / "scratch"));
    }
}

TEST(FindOutputClash, FindsTwoInputsWhosePiecesTakeTheSameNames) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "out");
    std::filesystem::create_directories(folder / "x");
    std::filesystem::create_directory_symlink(folder / "out", folder / "link");
    const std::string out = (folder / "out").string() + "/";
    const std::string x = (folder / "x").string() + "/";
    const auto run = [](std::string outputFolder, std::string prefix) {
        return SplitSettings{"in.lrc", std::move(outputFolder), std::move(prefix)};
    };
    struct Case {
        const char* name;
        std::vector<SplitSettings> runs;
        std::optional<OutputClash> clash;
    };
    // A clash gives the indexes of the two runs and the clashing path spelled as the later run
    // would write it. For prefixes "song1" and "song", file 1 of the first and file 11 of the
    // second are both song11.lrc. A number never starts with 0, so "song01" cannot meet "song".
    const Case cases[] = {
        {"one input", {run(out, "song")}, std::nullopt},
        {"the same prefix in one folder",
         {run(out, "song"), run(x, "other"), run(out, "song")},
         OutputClash{0, 2, out + "song1.lrc"}},
        {"a prefix and it followed by digits",
         {run(out, "song1"), run(out, "song")},
         OutputClash{0, 1, out + "song11.lrc"}},
        {"digits that start with 0 never meet",
         {run(out, "song"), run(out, "song01")},
         std::nullopt},
        {"a prefix followed by letters", {run(out, "song"), run(out, "songs")}, std::nullopt},
        {"the same prefix in two folders", {run(out, "song"), run(x, "song")}, std::nullopt},
        {"one folder by two paths",
         {run(out, "song"), run(folder.folderText() + "link/", "song")},
         OutputClash{0, 1, folder.folderText() + "link/song1.lrc"}},
        {"one folder through ..",
         {run(out, "song"), run(x + "../out/", "song")},
         OutputClash{0, 1, x + "../out/song1.lrc"}},
        {"a folder that is not there yet",
         {run(out + "new/", "song"), run(out + "new/", "song")},
         OutputClash{0, 1, out + "new/song1.lrc"}},
        {"a folder without its separator joins the prefix",
         {run((folder / "out").string(), "song"), run(folder.folderText(), "outsong")},
         OutputClash{0, 1, folder.folderText() + "outsong1.lrc"}},
        {"an empty prefix is the job's to refuse", {run(out, ""), run(out, "")}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<OutputClash> clash = findOutputClash(c.runs);
        ASSERT_EQ(clash.has_value(), c.clash.has_value());
        if (!clash)
            continue;
        EXPECT_EQ(clash->first, c.clash->first);
        EXPECT_EQ(clash->second, c.clash->second);
        EXPECT_EQ(clash->path, c.clash->path);
    }
}

}  // namespace
}  // namespace tesmoro
