// The recording's chapters in the audio pieces of the real tesmoro-split, as ffprobe
// reads them back: cut by times, each piece holds the parts of the chapters that lie
// within it, counted from its start; cut at the chapters, each piece is one chapter and
// holds none.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_tools.h"
#include "tests/audio/recordings.h"
#include "tests/support/byte_files.h"
#include "tests/support/child_process.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;

struct PieceChapter {
    double start;  // seconds from the piece's start
    std::string title;
};

// The chapters of `file` as ffprobe lists them, in its order.
std::vector<PieceChapter> chaptersOf(const fs::path& file) {
    const fs::path ffprobe = testing::ffmpegProgram().parent_path() / "ffprobe";
    const testing::TempFolder capture;
    const testing::ProcessResult result = testing::runProgram(
        {ffprobe,
         {"-v", "error", "-show_entries", "chapter=start_time:chapter_tags=title", "-of", "csv=p=0",
          file.string()},
         fs::current_path(),
         capture.path()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<PieceChapter> chapters;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t comma = line.find(',');
        chapters.push_back({std::stod(line.substr(0, comma)),
                            comma == std::string::npos ? "" : line.substr(comma + 1)});
    }
    return chapters;
}

struct Container {
    const char* extension;
    std::vector<std::string> codec;
};

// Ogg is left out: FFmpeg 5.1 writes no chapters for Vorbis, and reads Opus's back
// out of order.
const Container kContainers[] = {
    {"m4a", {"-c:a", "aac", "-b:a", "64k"}},
    {"m4b", {"-c:a", "aac", "-b:a", "64k"}},
    {"mka", {"-c:a", "libopus", "-b:a", "32k"}},
    {"mp3", {"-c:a", "libmp3lame", "-b:a", "64k"}},
    {"flac", {"-c:a", "flac"}},
};

class CarriedChapters : public testing::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        fs::copy_file(TESMORO_AUDIO_MODULE, bin() / kAudioModuleFile);
    }

    // A recording of 6 s, work/rec.`extension`, with five chapters: One at 0, Two at
    // 1.3 s, Three at 2.7 s, Four at 3.4 s, Five at 4.8 s; and lyrics work/rec.lrc.
    fs::path makeRecording(const Container& container) {
        const fs::path wav = m_temp / "bursts.wav";
        testing::writeWav(wav, testing::burstPlan(6));
        const fs::path recording = work() / (std::string("rec.") + container.extension);
        const int starts[] = {0, 1300, 2700, 3400, 4800, 6000};
        const char* titles[] = {"One", "Two", "Three", "Four", "Five"};
        std::vector<std::string> args = {"-i", wav.string()};
        if (std::string(container.extension) == "flac") {
            // FFmpeg reads FLAC's chapters from Vorbis comments, but writes none itself.
            for (int i = 0; i < 5; ++i) {
                char time[32];
                std::snprintf(time, sizeof time, "00:00:%02d.%03d", starts[i] / 1000,
                              starts[i] % 1000);
                const std::string key = "CHAPTER00" + std::to_string(i);
                args.insert(args.end(), {"-metadata", key + "=" + time, "-metadata",
                                         key + "NAME=" + titles[i]});
            }
        } else {
            std::string text = ";FFMETADATA1\n";
            for (int i = 0; i < 5; ++i) {
                text += "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + std::to_string(starts[i]) +
                        "\nEND=" + std::to_string(starts[i + 1]) + "\ntitle=" + titles[i] + "\n";
            }
            const fs::path chapters = m_temp / "chapters.txt";
            testing::writeFile(chapters, text);
            args.insert(args.end(), {"-i", chapters.string(), "-map", "0:a", "-map_chapters", "1"});
        }
        args.insert(args.end(), container.codec.begin(), container.codec.end());
        args.push_back(recording.string());
        EXPECT_TRUE(testing::runFfmpeg(args));
        placeInput("[00:01.00]one\r\n[00:03.00]two\r\n[00:05.00]three\r\n", "rec.lrc");
        return recording;
    }

    fs::path piece(const Container& container, std::size_t n) const {
        return out() / ("rec" + std::to_string(n) + "." + container.extension);
    }
};

void expectChapters(const std::vector<PieceChapter>& found,
                    const std::vector<PieceChapter>& expected) {
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].title, expected[i].title);
        EXPECT_NEAR(found[i].start, expected[i].start, 0.0015) << found[i].title;
    }
}

TEST_F(CarriedChapters, CarriesThePartsOfChaptersWithinEachPiece) {
    // Cut at 2 s and 4 s: the chapter under way at a cut starts the next piece.
    const std::vector<PieceChapter> expected[] = {
        {{0.0, "One"}, {1.3, "Two"}},
        {{0.0, "Two"}, {0.7, "Three"}, {1.4, "Four"}},
        {{0.0, "Four"}, {0.8, "Five"}},
    };
    for (const Container& container : kContainers) {
        SCOPED_TRACE(container.extension);
        clearFolders();
        fs::copy_file(TESMORO_AUDIO_MODULE, bin() / kAudioModuleFile);
        const fs::path recording = makeRecording(container);
        ASSERT_EQ(chaptersOf(recording).size(), 5U) << "the recording holds its chapters";

        testing::expectJobCompleted(
            split({"-o", outArg(), "--at", "2,4", "--audio", recording.string(), "rec.lrc"}));

        ASSERT_FALSE(fs::exists(piece(container, 4)));
        for (std::size_t n = 1; n <= 3; ++n) {
            SCOPED_TRACE("piece " + std::to_string(n));
            expectChapters(chaptersOf(piece(container, n)), expected[n - 1]);
        }
    }
}

TEST_F(CarriedChapters, GivesPiecesCutAtTheChaptersNoneOfThem) {
    for (const Container& container : {kContainers[0], kContainers[3], kContainers[4]}) {
        SCOPED_TRACE(container.extension);
        clearFolders();
        fs::copy_file(TESMORO_AUDIO_MODULE, bin() / kAudioModuleFile);
        const fs::path recording = makeRecording(container);

        testing::expectJobCompleted(split({"-o", outArg(), "--chapters", recording.string(),
                                           "--audio", recording.string(), "rec.lrc"}));

        ASSERT_TRUE(fs::exists(piece(container, 5)));
        for (std::size_t n = 1; n <= 5; ++n) {
            SCOPED_TRACE("piece " + std::to_string(n));
            EXPECT_TRUE(chaptersOf(piece(container, n)).empty());
        }
    }
}

}  // namespace
}  // namespace tesmoro
