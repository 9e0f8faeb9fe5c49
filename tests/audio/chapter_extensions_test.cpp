// Every extension the fronts offer for chapters names a kind of file whose chapters are
// read: a file of each kind is made with ffmpeg and its three starts read back. An
// extension added to the list without a way to make its file here fails.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/media_extensions.h"
#include "tests/audio/opened_files.h"
#include "tests/audio/recordings.h"
#include "tests/support/byte_files.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChapterMetadata =
    ";FFMETADATA1\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=4250\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=4250\nEND=6000\n";

// Vorbis comments, written as such: FFmpeg 5.1 rounds chapters it turns into comments.
std::vector<std::string> chapterComments(const std::string& scope) {
    return {scope, "CHAPTER000=00:00:00.000", scope, "CHAPTER001=00:00:01.500",
            scope, "CHAPTER002=00:00:04.250"};
}

TEST(ChapterExtensions, EachNamesAFileWhoseChaptersAreRead) {
    testing::TempFolder temp;
    testing::writeFile(temp / "chapters.txt", kChapterMetadata);
    const std::vector<std::string> fromMetadata = {
        "-i", (temp / "chapters.txt").string(), "-map", "0:a", "-map_chapters", "1"};
    const auto with = [](std::vector<std::string> first, const std::vector<std::string>& more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    };
    // How to make a file of each kind after the six-second tone.
    const std::map<std::string_view, std::vector<std::string>> recipes = {
        {"m4b", with(fromMetadata, {"-c:a", "aac", "-f", "ipod"})},
        {"m4a", with(fromMetadata, {"-c:a", "aac"})},
        {"mp4", with(fromMetadata, {"-c:a", "aac"})},
        {"mkv", with(fromMetadata, {"-c:a", "libvorbis"})},
        {"mka", with(fromMetadata, {"-c:a", "libvorbis"})},
        {"mp3", with(fromMetadata, {"-c:a", "libmp3lame"})},
        {"ogg", with({"-c:a", "libvorbis"}, chapterComments("-metadata:s:a:0"))},
        {"opus", with({"-c:a", "libopus"}, chapterComments("-metadata:s:a:0"))},
        {"flac", chapterComments("-metadata")},
    };
    for (const std::string_view extension : kChapterExtensions) {
        SCOPED_TRACE(extension);
        const auto recipe = recipes.find(extension);
        if (recipe == recipes.end()) {
            ADD_FAILURE() << "no test file of this kind: keep the extension only with one";
            continue;
        }
        const fs::path file = temp / ("book." + std::string(extension));
        std::vector<std::string> args = {"-f", "lavfi", "-i", "sine=duration=6"};
        args = with(args, recipe->second);
        args.push_back(file.string());
        ASSERT_TRUE(testing::runFfmpeg(args));
        std::vector<double> starts;
        for (const ExactTime& start : testing::chapterStarts(file))
            starts.push_back(testing::seconds(start));
        EXPECT_EQ(starts, (std::vector<double>{0.0, 1.5, 4.25}));
    }
}

}  // namespace
}  // namespace tesmoro
