// tesmoro-split with --piece and --chapters end to end: the real program, the real
// module beside it, recordings made by ffmpeg and mp3splt. A line must show within
// 15 ms of its sound in the piece it lands in, as ffmpeg decodes that piece alone (the
// rounding of the tags and of the cuts to hundredths takes up to 10 ms of that).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_tools.h"
#include "engine/messages.h"
#include "tests/audio/recordings.h"
#include "tests/support/byte_files.h"
#include "tests/support/program_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;

// What the program's folder holds besides the program: no scratch file is left.
const std::set<std::string> kOnlyTheModule = {kAudioModuleFile};

// Formats hundredths as [mm:ss.xx]; only values below 10 get a leading zero. For example, 6000
// gives "[01:00.00]" and 85 gives "[00:00.85]".
std::string tag(std::int64_t hundredths) {
    const auto two = [](std::int64_t value) {
        return std::string(value < 10 ? "0" : "") + std::to_string(value);
    };
    return "[" + two(hundredths / 6000) + ":" + two(hundredths / 100 % 60) + "." +
           two(hundredths % 100) + "]";
}

// The times of the "[mm:ss.xx]" tags of an LRC piece, in seconds, one per line.
std::vector<double> tagTimes(const std::string& text) {
    std::vector<double> times;
    std::size_t at = 0;
    // Reads the minutes after the '[' and the seconds three characters later, past "mm:". It then
    // skips to the end of the line, so a '[' in a line's text is not read as a tag. Example:
    // "[00:04.75]" gives 4.75.
    while ((at = text.find('[', at)) != std::string::npos) {
        const int minutes = std::atoi(text.c_str() + at + 1);
        const double seconds = std::atof(text.c_str() + at + 4);
        times.push_back(minutes * 60 + seconds);
        // With no further newline, find gives npos, and the next search from npos ends the loop.
        at = text.find('\n', at);
    }
    return times;
}

// Each test gets a program folder with the audio module copied beside the program. It also gets an
// 11 s WAV of bursts and an empty pieces folder to split from.
class SplitAudio : public testing::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        // kOnlyTheModule later checks that this copy is the only thing left beside the program.
        fs::copy_file(TESMORO_AUDIO_MODULE, bin() / kAudioModuleFile);
        // Eighteen bursts at 44100 Hz mono: the first at 0.3 s (sample 13230), the last at 10.62
        // s.
        m_plan = testing::burstPlan(11.0);
        testing::writeWav(work() / "whole.wav", m_plan);
        fs::create_directory(work() / "pieces");
    }

    // An LRC with a line at every burst, and one more past the recording's end.
    fs::path lyricsAtEveryBurst() {
        std::string text;
        for (std::size_t i = 0; i < m_plan.onsets.size(); ++i) {
            // Rounds to the nearest hundredth. Sample 37485 gives (3748500 + 22050) / 44100 = 85,
            // that is "[00:00.85]".
            const std::int64_t hundredths =
                (m_plan.onsets[i] * 100 + m_plan.sampleRate / 2) / m_plan.sampleRate;
            text += tag(hundredths) + "burst " + std::to_string(i + 1) + "\r\n";
        }
        // One minute is past the 11 s recording, so this line falls beyond every piece's sound.
        text += tag(60 * 100) + "after the end\r\n";
        return placeInput(text);
    }

    fs::path encodeWhole(const std::string& name, const std::vector<std::string>& codec) {
        std::vector<std::string> args = {"-i", (work() / "whole.wav").string()};
        args.insert(args.end(), codec.begin(), codec.end());
        args.push_back((work() / name).string());
        // EXPECT, so a failed encode is reported while the helper still returns the path.
        EXPECT_TRUE(testing::runFfmpeg(args));
        return work() / name;
    }

    // Every line of out/songK.lrc shows within 15 ms of a burst in piece K.
    void expectLinesOnTheirSound(const std::vector<fs::path>& pieces) const {
        std::size_t lines = 0;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            SCOPED_TRACE("piece " + std::to_string(k + 1));
            const std::vector<std::int16_t> sound = testing::decodeWithFfmpeg(pieces[k]);
            // Seconds come from the plan's rate, which matches the decoded rate because every
            // piece here is at 44100 Hz.
            const std::vector<std::int64_t> onsets = testing::findOnsets(sound, m_plan.sampleRate);
            const double length = static_cast<double>(sound.size()) / m_plan.sampleRate;
            const std::vector<double> times =
                tagTimes(testing::readFile(out() / ("song" + std::to_string(k + 1) + ".lrc")));
            lines += times.size();
            for (const double time : times) {
                // Skips the one line past the end, which still counts toward `lines`.
                if (time > length)
                    continue;  // the line after the end
                double nearest = 1e9;
                // With no onset detected, nearest stays at 1e9 and the EXPECT_NEAR below fails.
                for (const std::int64_t onset : onsets) {
                    const double at = static_cast<double>(onset) / m_plan.sampleRate;
                    if (std::abs(at - time) < std::abs(nearest - time))
                        nearest = at;
                }
                EXPECT_NEAR(time, nearest, 0.015) << "the line at " << time << " s";
            }
        }
        // Every tagged line, including the one after the end, must land in exactly one of the
        // pieces.
        EXPECT_EQ(lines, m_plan.onsets.size() + 1);
    }

    // Each piece is given as its own --piece option, in the order passed; callers append the
    // lyrics path.
    std::vector<std::string> pieceArgs(const std::vector<fs::path>& pieces) const {
        std::vector<std::string> args = {"-o", outArg(), "-p", "song"};
        for (const fs::path& piece : pieces) {
            args.push_back("--piece");
            args.push_back(piece.string());
        }
        return args;
    }

    // The names expected for `count` pieces with the "song" prefix: song1.lrc to songK.lrc.
    std::set<std::string> songNames(std::size_t count) const {
        std::set<std::string> names;
        for (std::size_t k = 1; k <= count; ++k)
            names.insert("song" + std::to_string(k) + ".lrc");
        return names;
    }

    // Filled in SetUp and read by the helpers to place and check the lines.
    testing::BurstPlan m_plan;
};

TEST_F(SplitAudio, CutsTheLyricsWhereMp3spltPiecesStart) {
    const fs::path lyrics = lyricsAtEveryBurst();
    const fs::path whole = encodeWhole("whole.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"});
    // The pieces are named by the "p@n2" pattern inside the pieces folder and are then collected
    // in name order.
    ASSERT_TRUE(testing::runMp3splt({"-q", "-t", "0.02.50", "-a", "-p", "gap=1,th=-30", "-d",
                                     (work() / "pieces").string(), "-o", "p@n2", whole.string()}));
    const std::vector<fs::path> pieces = testing::filesIn(work() / "pieces", ".mp3");
    // At least three pieces, so that the -v check covers more than one later piece.
    ASSERT_GE(pieces.size(), 3u);
    std::vector<std::string> args = pieceArgs(pieces);
    args.push_back("-v");
    args.push_back(lyrics.string());
    const ProcessResult result = split(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Standard output carries only the completion message; the -v report goes to stderr.
    EXPECT_EQ(result.out, std::string(messages::kJobCompleted) + "\n");
    EXPECT_EQ(outputNames(), songNames(pieces.size()));
    expectLinesOnTheirSound(pieces);
    expectInputUnchanged();
    EXPECT_EQ(scratchNames(), kOnlyTheModule);

    // -v: where each piece starts and how, then every file written.
    std::string expected =
        "tesmoro-split: '" + pieces[0].string() + "' starts at 00:00.00, the first piece\n";
    // The later pieces' start times are not known beforehand. Each one's rest of line is read from
    // stderr, checked for the copy wording and added to `expected`, so every next search needs all
    // the lines before it.
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        expected += "tesmoro-split: '" + pieces[k].string() + "' starts at ";
        const std::size_t at = result.err.find(expected);
        ASSERT_NE(at, std::string::npos) << result.err;
        const std::size_t end = result.err.find('\n', at + expected.size());
        const std::string rest =
            result.err.substr(at + expected.size(), end - at - expected.size());
        EXPECT_TRUE(rest.ends_with(", copied from one stream: the earlier pieces' frames add up"))
            << rest;
        expected += rest + "\n";
    }
    // rfind at position 0 tests for a prefix: the start lines come first in stderr, in piece
    // order.
    EXPECT_EQ(result.err.rfind(expected, 0), 0u) << result.err;
    EXPECT_NE(result.err.find("tesmoro-split: wrote '" + outArg() + "song1.lrc'"),
              std::string::npos);
}

TEST_F(SplitAudio, CutsTheLyricsWherePartsEncodedOneByOneStart) {
    const fs::path lyrics = lyricsAtEveryBurst();
    // Cuts at 2.5 s, 5.31 s and 8.02 s all fall in silence between bursts, for example after 2.04
    // + 0.12 s and before 2.73 s.
    const std::int64_t bounds[] = {0, 110250, 234171, 353682, m_plan.length};
    std::vector<fs::path> pieces;
    for (std::size_t k = 0; k + 1 < std::size(bounds); ++k) {
        pieces.push_back(work() / "pieces" / ("part" + std::to_string(k + 1) + ".m4a"));
        // atrim cuts exact samples, and asetpts makes each part's time stamps start at zero.
        ASSERT_TRUE(testing::runFfmpeg({"-i", (work() / "whole.wav").string(), "-af",
                                        "atrim=start_sample=" + std::to_string(bounds[k]) +
                                            ":end_sample=" + std::to_string(bounds[k + 1]) +
                                            ",asetpts=PTS-STARTPTS",
                                        "-c:a", "aac", pieces.back().string()}));
    }
    std::vector<std::string> args = pieceArgs(pieces);
    args.push_back(lyrics.string());
    testing::expectJobCompleted(split(args));
    EXPECT_EQ(outputNames(), songNames(pieces.size()));
    expectLinesOnTheirSound(pieces);
}

// One LRC piece per audio piece, however few lines reach the later ones.
TEST_F(SplitAudio, WritesEveryPieceEmptyOnesToo) {
    // A single line at 0.5 s. All three pieces are the recording's first second, so the line lands
    // in the first piece.
    placeInput("[00:00.50]only line\r\n");
    for (const char* name : {"a.flac", "b.flac", "c.flac"}) {
        ASSERT_TRUE(testing::runFfmpeg({"-i", (work() / "whole.wav").string(), "-t", "1", "-c:a",
                                        "flac", (work() / "pieces" / name).string()}));
    }
    // filesIn sorts the pieces into a, b, c order.
    const std::vector<fs::path> pieces = testing::filesIn(work() / "pieces", ".flac");
    std::vector<std::string> args = pieceArgs(pieces);
    args.push_back("song.lrc");
    testing::expectJobCompleted(split(args));
    EXPECT_EQ(outputNames(), songNames(3));
    EXPECT_EQ(testing::readFile(out() / "song1.lrc"), "[00:00.50]only line\r\n");
    // Later pieces still get a file, only an empty one.
    EXPECT_EQ(testing::readFile(out() / "song2.lrc"), "");
    EXPECT_EQ(testing::readFile(out() / "song3.lrc"), "");
}

// A piece without audio (a splitter's tail of tags and a header frame) lasts no time:
// at the end its LRC piece gets the lines from the end of the sound on, in the middle
// it gets none; the other pieces get what they get without it.
TEST_F(SplitAudio, GivesAPieceWithoutAudioNoTime) {
    // The first run, with only the real pieces, records what each of them gets; the second run
    // compares against it.
    const fs::path lyrics = lyricsAtEveryBurst();
    const fs::path whole = encodeWhole("whole.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"});
    // With stream copy, the segment muxer cuts near 5 s and 10 s, which gives three pieces from
    // the 11 s recording.
    ASSERT_TRUE(testing::runFfmpeg({"-i", whole.string(), "-f", "segment", "-segment_time", "5",
                                    "-c", "copy", (work() / "pieces" / "p%02d.mp3").string()}));
    const std::vector<fs::path> pieces = testing::filesIn(work() / "pieces", ".mp3");
    ASSERT_EQ(pieces.size(), 3u);
    for (const char* name : {"middle.mp3", "tail.mp3"}) {
        // -t 0 lets the encoder write a file with no audio samples.
        ASSERT_TRUE(testing::runFfmpeg({"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono", "-t", "0",
                                        "-c:a", "libmp3lame", (work() / name).string()}));
    }
    std::vector<std::string> args = pieceArgs(pieces);
    args.push_back(lyrics.string());
    testing::expectJobCompleted(split(args));
    std::vector<std::string> without;
    for (std::size_t k = 1; k <= pieces.size(); ++k)
        without.push_back(testing::readFile(out() / ("song" + std::to_string(k) + ".lrc")));
    // Empties the output folder so that outputNames reflects only the second run.
    for (const auto& entry : fs::directory_iterator(out()))
        fs::remove(entry.path());

    // The empty files go second and last, so one tests the middle and one the tail.
    args = pieceArgs({pieces[0], work() / "middle.mp3", pieces[1], pieces[2], work() / "tail.mp3"});
    args.push_back(lyrics.string());
    const ProcessResult result = split(args);

    testing::expectJobCompleted(result);
    EXPECT_EQ(outputNames(), songNames(5));
    EXPECT_EQ(testing::readFile(out() / "song1.lrc"), without[0]);
    EXPECT_EQ(testing::readFile(out() / "song2.lrc"), "");
    EXPECT_EQ(testing::readFile(out() / "song3.lrc"), without[1]);
    // The line after the end of the sound moves to the empty tail's piece.
    const std::string last = testing::readFile(out() / "song4.lrc");
    const std::string tail = testing::readFile(out() / "song5.lrc");
    // The last real piece keeps a prefix of its earlier lines and loses only the line that moves
    // to the tail.
    EXPECT_EQ(last, without[2].substr(0, last.size()));
    // The tail holds that single line and nothing more.
    EXPECT_EQ(tagTimes(tail).size(), 1u);
    EXPECT_NE(tail.find("after the end"), std::string::npos) << tail;
    EXPECT_EQ(last.find("after the end"), std::string::npos) << last;
    expectInputUnchanged();
    EXPECT_EQ(scratchNames(), kOnlyTheModule);
}

TEST_F(SplitAudio, FailsWithThePathOfAPieceItCannotRead) {
    // Only a FLAC file that exists and a path that does not; the error must name the missing path.
    placeInput("[00:00.50]a\r\n");
    const fs::path good = encodeWhole("good.flac", {"-c:a", "flac"});
    const fs::path missing = work() / "pieces" / "missing.mp3";
    std::vector<std::string> args = pieceArgs({good, missing});
    args.push_back("song.lrc");
    testing::expectJobFailed(split(args),
                             "cannot open '" + missing.string() + "': No such file or directory",
                             messages::kBadAudioFile);
    // The failure leaves no LRC piece behind.
    EXPECT_EQ(outputNames(), testing::kNoNames);
    EXPECT_EQ(scratchNames(), kOnlyTheModule);
    expectInputUnchanged();
}

// Pieces placed by their time stamps show when they were given out of playing order,
// as a shell's sorting gives p10 before p2.
TEST_F(SplitAudio, FailsForPiecesOutOfPlayingOrder) {
    placeInput("[00:00.50]a\r\n");
    const fs::path whole = encodeWhole("whole.m4a", {"-c:a", "aac"});
    // Pieces p0, p1, p2 and so on, cut every 2.5 s with copied packets.
    ASSERT_TRUE(testing::runFfmpeg({"-i", whole.string(), "-f", "segment", "-segment_time", "2.5",
                                    "-c", "copy", (work() / "pieces" / "p%d.m4a").string()}));
    const fs::path p = work() / "pieces";
    // p2 before p1, as the name sort of a shell would give them.
    std::vector<std::string> args = pieceArgs({p / "p0.m4a", p / "p2.m4a", p / "p1.m4a"});
    args.push_back("song.lrc");
    const ProcessResult result = split(args);
    testing::expectJobFailed(result, {}, messages::kBadAudioFile);
    // The match stops at "00:02.5" so that any hundredth after it passes.
    EXPECT_NE(result.err.find("'" + (p / "p1.m4a").string() +
                              "': starts before the piece given ahead of it (at 00:02.5"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(outputNames(), testing::kNoNames);
}

TEST_F(SplitAudio, CutsTheLyricsWhereChaptersStart) {
    // The chapters start at 0, 1.5 and 4.25 s, so the lines become 0.50; 1.60 - 1.50 = 0.10; and
    // 4.25 - 4.25 = 0 and 9.00 - 4.25 = 4.75.
    placeInput("[00:00.50]one\r\n[00:01.60]two\r\n[00:04.25]three\r\n[00:09.00]three more\r\n");
    testing::writeFile(work() / "chapters.txt",
                       ";FFMETADATA1\n"
                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\n"
                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=4250\n"
                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=4250\nEND=11000\n");
    // -map_chapters 1 takes the chapters from the metadata file, and -f ipod writes the M4B
    // container.
    ASSERT_TRUE(
        testing::runFfmpeg({"-i", (work() / "whole.wav").string(), "-i",
                            (work() / "chapters.txt").string(), "-map", "0:a", "-map_chapters", "1",
                            "-c:a", "aac", "-f", "ipod", (work() / "book.m4b").string()}));
    testing::expectJobCompleted(
        split({"-o", outArg(), "--chapters", (work() / "book.m4b").string(), "song.lrc"}));
    EXPECT_EQ(outputNames(), songNames(3));
    EXPECT_EQ(testing::readFile(out() / "song1.lrc"), "[00:00.50]one\r\n");
    EXPECT_EQ(testing::readFile(out() / "song2.lrc"), "[00:00.10]two\r\n");
    EXPECT_EQ(testing::readFile(out() / "song3.lrc"),
              "[00:00.00]three\r\n[00:04.75]three more\r\n");
}

TEST_F(SplitAudio, FailsForAFileWithFewerThanTwoChapters) {
    placeInput("[00:00.50]a\r\n");
    // An AAC file encoded with no chapters at all.
    const fs::path plain = encodeWhole("plain.m4a", {"-c:a", "aac"});
    testing::expectJobFailed(split({"-o", outArg(), "--chapters", plain.string(), "song.lrc"}),
                             "'" + plain.string() + "': fewer than two chapters",
                             messages::kNoChapters);
    EXPECT_EQ(outputNames(), testing::kNoNames);
    EXPECT_EQ(scratchNames(), kOnlyTheModule);
}

}  // namespace
}  // namespace tesmoro
