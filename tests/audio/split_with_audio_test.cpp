// The real tesmoro-split with --audio: the recording is cut too, one LRC piece per
// audio piece, and in each piece, as ffmpeg decodes it alone, every line shows within
// 30 ms of its sound. A bad lyrics file fails before any audio work; progress shows
// only on a terminal; memory stays bounded on a recording larger than the bound; Ctrl-C
// stops a long cut and leaves only whole pieces.
#include <signal.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_tools.h"
#include "engine/messages.h"
#include "engine/split_job.h"
#include "tests/audio/recordings.h"
#include "tests/support/byte_files.h"
#include "tests/support/child_process.h"
#include "tests/support/program_folder.h"
#include "tests/support/recording_job_host.h"
#include "tests/support/sanitized.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;

// "[mm:ss.xx]" of a time in seconds, rounded to hundredths.
std::string tagOf(double seconds) {
    const auto hundredths = static_cast<long long>(seconds * 100 + 0.5);
    char tag[32];
    std::snprintf(tag, sizeof tag, "[%02lld:%02lld.%02lld]", hundredths / 6000,
                  hundredths / 100 % 60, hundredths % 100);
    return tag;
}

// The times of an LRC piece's lines, in seconds.
std::vector<double> lineTimes(const fs::path& piece) {
    std::vector<double> times;
    std::istringstream lines(testing::readFile(piece));
    for (std::string line; std::getline(lines, line);) {
        int minutes = 0;
        int seconds = 0;
        int hundredths = 0;
        if (std::sscanf(line.c_str(), "[%d:%d.%d]", &minutes, &seconds, &hundredths) == 3)
            times.push_back(minutes * 60 + seconds + hundredths / 100.0);
    }
    return times;
}

class SplitWithAudio : public testing::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        fs::copy_file(TESMORO_AUDIO_MODULE, bin() / kAudioModuleFile);
    }

    // The bursts of `plan` as a recording work/talk.`extension`, and lyrics work/talk.lrc
    // with a line at each burst.
    fs::path makeRecording(const testing::BurstPlan& plan, const std::string& extension,
                           const std::vector<std::string>& codec) {
        const fs::path wav = m_temp / "bursts.wav";
        testing::writeWav(wav, plan);
        const fs::path recording = work() / ("talk." + extension);
        std::vector<std::string> args = {"-i", wav.string()};
        args.insert(args.end(), codec.begin(), codec.end());
        args.push_back(recording.string());
        EXPECT_TRUE(testing::runFfmpeg(args));
        std::string lyrics;
        for (std::size_t i = 0; i < plan.onsets.size(); ++i) {
            lyrics += tagOf(static_cast<double>(plan.onsets[i]) / plan.sampleRate) + "burst " +
                      std::to_string(i) + "\r\n";
        }
        placeInput(lyrics, "talk.lrc");
        return recording;
    }

    // In every piece, each line (past the piece's first 30 ms and before its last
    // 150 ms) is heard within 30 ms, as ffmpeg decodes the audio piece alone; every line
    // of the input is in one piece.
    void expectLinesWithTheirSounds(const std::string& extension, std::size_t pieces,
                                    std::size_t lines) const {
        std::set<std::string> names;
        for (std::size_t k = 1; k <= pieces; ++k) {
            names.insert("talk" + std::to_string(k) + ".lrc");
            names.insert("talk" + std::to_string(k) + "." + extension);
        }
        ASSERT_EQ(outputNames(), names);
        std::size_t seen = 0;
        for (std::size_t k = 1; k <= pieces; ++k) {
            SCOPED_TRACE("piece " + std::to_string(k));
            const std::string name = "talk" + std::to_string(k);
            const std::vector<std::int16_t> samples =
                testing::decodeWithFfmpeg(out() / (name + "." + extension));
            const double length = static_cast<double>(samples.size()) / 44100;
            std::vector<double> heard;
            for (const std::int64_t onset : testing::findOnsets(samples, 44100))
                heard.push_back(static_cast<double>(onset) / 44100);
            const std::vector<double> times = lineTimes(out() / (name + ".lrc"));
            seen += times.size();
            for (const double time : times) {
                if (time < 0.03 || time > length - 0.15)
                    continue;
                double nearest = 1e9;
                for (const double at : heard)
                    nearest = std::min(nearest, std::abs(at - time));
                EXPECT_LE(nearest, 0.030) << "the line at " << tagOf(time);
            }
        }
        EXPECT_EQ(seen, lines);
    }
};

TEST_F(SplitWithAudio, GivesOneLrcPiecePerAudioPieceEachLineWithItsSound) {
    struct Case {
        const char* name;
        const char* extension;
        std::vector<std::string> codec;
        double seconds;
        std::vector<std::string> plan;
        std::size_t pieces;
    };
    const Case cases[] = {
        {"VBR MP3 at listed times",
         "mp3",
         {"-c:a", "libmp3lame", "-q:a", "4"},
         12,
         {"--at", "2.5,7.25,9.99"},
         4},
        {"AAC in M4A in pieces of 2 minutes",
         "m4a",
         {"-c:a", "aac", "-b:a", "64k"},
         300,
         {"-M", "2"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        fs::copy_file(TESMORO_AUDIO_MODULE, bin() / kAudioModuleFile);
        const testing::BurstPlan plan = testing::burstPlan(c.seconds);
        const fs::path recording = makeRecording(plan, c.extension, c.codec);
        std::vector<std::string> args = {"-o", outArg(), "--audio", recording.string()};
        args.insert(args.end(), c.plan.begin(), c.plan.end());
        args.push_back("talk.lrc");

        const ProcessResult result = split(args);

        testing::expectJobCompleted(result);
        expectLinesWithTheirSounds(c.extension, c.pieces, plan.onsets.size());
    }
}

TEST_F(SplitWithAudio, WritesAnEmptyLrcPieceForAnAudioPieceWithoutLines) {
    const fs::path recording = makeRecording(testing::burstPlan(6), "flac", {"-c:a", "flac"});
    placeInput("[00:00.50]first\r\n[00:05.00]last\r\n", "talk.lrc");

    const ProcessResult result =
        split({"-o", outArg(), "--audio", recording.string(), "--at", "1,2,3", "talk.lrc"});

    testing::expectJobCompleted(result);
    EXPECT_EQ(outputNames().size(), 8u);
    EXPECT_EQ(testing::readFile(out() / "talk2.lrc"), "");
    EXPECT_EQ(testing::readFile(out() / "talk3.lrc"), "");
    EXPECT_EQ(lineTimes(out() / "talk1.lrc"), std::vector<double>{0.5});
    ASSERT_EQ(lineTimes(out() / "talk4.lrc").size(), 1u);
}

TEST_F(SplitWithAudio, ABadLyricsFileFailsBeforeAnyAudioWork) {
    const fs::path recording = makeRecording(testing::burstPlan(4), "mp3", {"-c:a", "libmp3lame"});
    placeInput("[00:01.00]fine\r\n[\r\n", "talk.lrc");

    const ProcessResult result =
        split({"-o", outArg(), "--audio", recording.string(), "--at", "2", "talk.lrc"});

    testing::expectJobFailed(result);
    EXPECT_TRUE(outputNames().empty());
}

TEST_F(SplitWithAudio, AnUnreadableRecordingFailsNamingItAndWritesNoLyrics) {
    makeRecording(testing::burstPlan(4), "mp3", {"-c:a", "libmp3lame"});
    testing::writeFile(work() / "broken.mp3", "not a recording");

    const ProcessResult result = split(
        {"-o", outArg(), "--audio", (work() / "broken.mp3").string(), "--at", "2", "talk.lrc"});

    // The reason is FFmpeg's own words, whichever they are.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("\ntesmoro-split: cannot read '" + (work() / "broken.mp3").string() +
                              "': "),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(outputNames().empty());
}

TEST_F(SplitWithAudio, ListsTheAudioPiecesWithVerbose) {
    const fs::path recording = makeRecording(testing::burstPlan(4), "wav", {"-c:a", "pcm_s16le"});

    const ProcessResult result =
        split({"-v", "-o", outArg(), "--audio", recording.string(), "--at", "2", "talk.lrc"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Each piece with its planned start, where it plays from and how it was cut.
    for (const auto& [piece, start] :
         {std::pair{"talk1.wav", "00:00.00"}, std::pair{"talk2.wav", "00:02.00"}}) {
        EXPECT_NE(
            result.err.find("tesmoro-split: wrote '" + (out() / piece).string() + "', planned at " +
                            start + ", plays from " + start + ", cut on the very sample\n"),
            std::string::npos)
            << result.err;
    }
}

TEST_F(SplitWithAudio, ShowsProgressOnATerminalOnly) {
    const fs::path recording = makeRecording(testing::burstPlan(8), "mp3", {"-c:a", "libmp3lame"});
    const std::vector<std::string> args = {"-o",   outArg(), "--audio", recording.string(),
                                           "--at", "3",      "talk.lrc"};

    const ProcessResult plain = split(args);
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.err, "");

    // script(1) runs the program with a terminal for its streams, and copies what the
    // terminal shows to its standard output.
    std::string command = "exec '" + program().string() + "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    const ProcessResult onTerminal =
        testing::runProgram({"/usr/bin/script", {"-qec", command, "/dev/null"}, work(), capture()});
    EXPECT_EQ(onTerminal.exitCode, 0) << onTerminal.out;
    EXPECT_NE(onTerminal.out.find("\rtesmoro-split: writing the recording's pieces: 100%"),
              std::string::npos)
        << onTerminal.out;
    // The line ends before the completion message.
    EXPECT_NE(onTerminal.out.find("100%\r\n" + std::string(messages::kJobCompleted)),
              std::string::npos)
        << onTerminal.out;
}

TEST_F(SplitWithAudio, ShowsNoProgressOnATerminalWithoutARecording) {
    placeInput("[00:01.00]a\r\n[03:00.00]b\r\n", "talk.lrc");
    const std::string command =
        "exec '" + program().string() + "' -o '" + outArg() + "' -M 2 talk.lrc";

    const ProcessResult onTerminal =
        testing::runProgram({"/usr/bin/script", {"-qec", command, "/dev/null"}, work(), capture()});

    EXPECT_EQ(onTerminal.exitCode, 0) << onTerminal.out;
    EXPECT_EQ(onTerminal.out, std::string(messages::kJobCompleted) + "\r\n");
}

// Ctrl-C during a long cut: the piece under way and the scratch files go, the finished
// piece stays whole, no lyrics are written, and the status is the shell's for SIGINT.
TEST_F(SplitWithAudio, CtrlCDuringTheCutKeepsOnlyFinishedPiecesAndExitsWith130) {
    // Three hours of Opus in 2.5 ms packets: over four million packets, seconds of work
    // for the cut, made of ten seconds repeated.
    const fs::path ten = m_temp / "ten.opus";
    ASSERT_TRUE(testing::runFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=48000:duration=10", "-ac", "1",
         "-c:a", "libopus", "-b:a", "6k", "-frame_duration", "2.5", ten.string()}));
    const fs::path recording = work() / "talk.opus";
    ASSERT_TRUE(testing::runFfmpeg(
        {"-stream_loop", "1079", "-i", ten.string(), "-c", "copy", recording.string()}));
    const auto recordingSize = fs::file_size(recording);
    const auto recordingTime = fs::last_write_time(recording);
    placeInput("[00:30.00]a\r\n[30:00.00]b\r\n[2:30:00.00]c\r\n", "talk.lrc");
    // The first piece, a minute long, is done at once; the second takes most of the work.
    const testing::Launch launch{
        program(),
        {"-o", outArg(), "--audio", recording.string(), "--at", "1:00,2:00:00", "talk.lrc"},
        work(),
        capture()};
    const pid_t child = testing::startProgram(launch);

    const auto deadline = std::chrono::steady_clock::now() + testing::kDeadline;
    while (!fs::exists(out() / "talk1.opus") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(::kill(child, SIGINT), 0);
    const ProcessResult result = testing::finishProgramWithin(child, capture(), testing::kDeadline);

    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string(messages::kJobCancelled) +
                              "\ntesmoro-split: stopped after 1 finished piece\n");
    // Only the finished piece: no half-written one under any name, no lyrics.
    EXPECT_EQ(outputNames(), std::set<std::string>{"talk1.opus"});
    EXPECT_EQ(scratchNames(), std::set<std::string>{kAudioModuleFile});
    const std::vector<std::int16_t> first = testing::decodeWithFfmpeg(out() / "talk1.opus");
    // The whole minute plays, give or take the few packets around the cut and the start
    // its decoder skips.
    EXPECT_NEAR(static_cast<double>(first.size()) / 48000, 60.0, 0.05);
    expectInputUnchanged();
    EXPECT_EQ(fs::file_size(recording), recordingSize);
    EXPECT_EQ(fs::last_write_time(recording), recordingTime);
}

TEST_F(SplitWithAudio, MemoryStaysBoundedOnARecordingLargerThanTheBound) {
#ifdef TESMORO_SANITIZED
    GTEST_SKIP() << "a sanitizer reserves far more memory than the bound";
#endif
    // 80 minutes of 128 kb/s MP3, 77 MB, made of one encoded minute repeated; the
    // program's data (its heap and every private writable mapping) may reach 64 MB.
    const fs::path minute = m_temp / "minute.mp3";
    ASSERT_TRUE(testing::runFfmpeg({"-f", "lavfi", "-i", "sine=f=440:d=60:r=44100", "-ac", "2",
                                    "-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0",
                                    "-id3v2_version", "0", minute.string()}));
    const std::string once = testing::readFile(minute);
    {
        std::ofstream long_recording(work() / "talk.mp3", std::ios::binary);
        for (int i = 0; i < 80; ++i)
            long_recording << once;
    }
    ASSERT_GT(fs::file_size(work() / "talk.mp3"), 64u * 1024 * 1024);
    placeInput("[00:01.00]a\r\n[40:00.00]b\r\n[1:10:00.00]c\r\n", "talk.lrc");
    const std::vector<std::string> shellArgs = {"-c",
                                                "ulimit -d 65536 && exec \"$0\" \"$@\"",
                                                program().string(),
                                                "-o",
                                                outArg(),
                                                "-M",
                                                "30",
                                                "--audio",
                                                (work() / "talk.mp3").string(),
                                                "talk.lrc"};

    const ProcessResult result = testing::runProgram({"/bin/sh", shellArgs, work(), capture()});

    testing::expectJobCompleted(result);
    EXPECT_EQ(outputNames(), (std::set<std::string>{"talk1.lrc", "talk2.lrc", "talk3.lrc",
                                                    "talk1.mp3", "talk2.mp3", "talk3.mp3"}));
}

// The split job itself, with a host that watches its progress and may stop it.
class SplitJobWithAudio : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(m_temp / "out");
        fs::create_directory(m_temp / "scratch");
        const testing::BurstPlan plan = testing::burstPlan(10);
        testing::writeWav(m_temp / "bursts.wav", plan);
        ASSERT_TRUE(testing::runFfmpeg({"-i", (m_temp / "bursts.wav").string(), "-c:a",
                                        "libmp3lame", (m_temp / "talk.mp3").string()}));
        testing::writeFile(m_temp / "talk.lrc", "[00:01.00]a\r\n[00:05.00]b\r\n[00:09.00]c\r\n");
        m_request.settings.inputPath = (m_temp / "talk.lrc").string();
        m_request.settings.outputFolder = (m_temp / "out").string() + "/";
        m_request.settings.namePrefix = "talk";
        m_request.cutSource = CutSource::Times;
        m_request.cutTimes = {300, 600};
        m_request.audioInput = (m_temp / "talk.mp3").string();
    }

    testing::TempFolder m_temp;
    testing::RecordingJobHost m_host{m_temp / "scratch"};
    SplitRequest m_request;
};

TEST_F(SplitJobWithAudio, ReportsTheShareOfTheRecordingWrittenRisingToOne) {
    const JobReport report = SplitJob(m_host).run(m_request);

    ASSERT_EQ(report.outcome, JobOutcome::Completed);
    EXPECT_EQ(report.audioPieces.size(), 3u);
    EXPECT_EQ(report.pieces.size(), 3u);
    ASSERT_FALSE(m_host.progressReports.empty());
    for (std::size_t i = 1; i < m_host.progressReports.size(); ++i)
        EXPECT_GE(m_host.progressReports[i], m_host.progressReports[i - 1]);
    EXPECT_EQ(m_host.progressReports.back(), 1.0);
}

TEST_F(SplitJobWithAudio, AStopInTheRecordingKeepsFinishedPiecesAndNoScratchFile) {
    m_host.keepGoing = [](double done) { return done < 0.5; };

    const JobReport report = SplitJob(m_host).run(m_request);

    ASSERT_EQ(report.outcome, JobOutcome::Cancelled);
    ASSERT_TRUE(report.failure);
    EXPECT_EQ(report.failure->kind, FailureKind::Cancelled);
    EXPECT_EQ(report.failure->count, 1u);
    EXPECT_EQ(testing::entryNames(m_temp / "out"), std::set<std::string>{"talk1.mp3"});
    EXPECT_TRUE(testing::entryNames(m_temp / "scratch").empty());
}

}  // namespace
}  // namespace tesmoro
