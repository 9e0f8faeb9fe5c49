// The tags players show on the audio pieces of the real tesmoro-split, as ffprobe reads
// them back: a CUE sheet's titles and performers in each encoding a sheet comes in, the
// chapters' titles, track n/N, and no total of tracks left from the recording.
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_tools.h"
#include "engine/characters.h"
#include "tests/audio/recordings.h"
#include "tests/support/byte_files.h"
#include "tests/support/child_process.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using Tags = std::map<std::string, std::string>;

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

// The tags of `file` as ffprobe shows them, the container's and its streams' together,
// by their names in lower case ("title", "album_artist", "tracktotal").
Tags tagsOf(const fs::path& file) {
    const fs::path ffprobe = testing::ffmpegProgram().parent_path() / "ffprobe";
    const testing::TempFolder capture;
    const testing::ProcessResult result = testing::runProgram(
        {ffprobe,
         {"-v", "error", "-show_entries", "format_tags:stream_tags", "-of", "flat", file.string()},
         fs::current_path(),
         capture.path()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    Tags tags;
    std::istringstream lines(result.out);
    // format.tags.title="..." and streams.stream.0.tags.title="..."
    for (std::string line; std::getline(lines, line);) {
        const std::size_t mark = line.find(".tags.");
        const std::size_t equals = line.find("=\"");
        if (mark == std::string::npos || equals == std::string::npos || !line.ends_with('"'))
            continue;
        const std::string key = lowerCase(line.substr(mark + 6, equals - mark - 6));
        const std::string value = line.substr(equals + 2, line.size() - equals - 3);
        // A player may show either: the container's and the stream's must agree
        // (the encoders' names apart, which differ by rights).
        if (tags.count(key) != 0 && key != "encoder") {
            EXPECT_EQ(tags[key], value) << file << " holds two values of " << key;
        }
        tags[key] = value;
    }
    return tags;
}

void expectNoStaleTotal(const Tags& tags) {
    for (const char* stale : {"tracktotal", "totaltracks", "track_total"})
        EXPECT_EQ(tags.count(stale), 0u) << stale << " = " << tags.at(stale);
}

struct Format {
    const char* extension;
    std::vector<std::string> codec;
};

const Format kFormats[] = {
    {"mp3", {"-c:a", "libmp3lame", "-b:a", "64k"}},
    {"flac", {"-c:a", "flac"}},
    {"m4a", {"-c:a", "aac", "-b:a", "64k"}},
    {"ogg", {"-c:a", "libvorbis", "-q:a", "2"}},
};

class AudioPieceTags : public testing::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        fs::copy_file(TESMORO_AUDIO_MODULE, bin() / kAudioModuleFile);
    }

    // A recording of 9 s, work/rec.`extension`, whose own tags name it as a whole and
    // count 12 tracks; the lyrics work/rec.lrc.
    fs::path makeRecording(const Format& format, const std::vector<std::string>& more = {}) {
        const fs::path wav = m_temp / "bursts.wav";
        testing::writeWav(wav, testing::burstPlan(9));
        const fs::path recording = work() / (std::string("rec.") + format.extension);
        std::vector<std::string> args = {"-i", wav.string()};
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), format.codec.begin(), format.codec.end());
        for (const char* tag : {"title=The whole recording", "artist=Someone", "track=5/12",
                                "TRACKTOTAL=12", "TOTALTRACKS=12"}) {
            args.push_back("-metadata");
            args.push_back(tag);
        }
        args.push_back(recording.string());
        EXPECT_TRUE(testing::runFfmpeg(args));
        placeInput("[00:01.00]one\r\n[00:04.00]two\r\n[00:07.00]three\r\n", "rec.lrc");
        return recording;
    }

    fs::path piece(const Format& format, std::size_t n) const {
        return out() / ("rec" + std::to_string(n) + "." + format.extension);
    }
};

// A sheet of three tracks: the album's title and performer; track 2 with a performer of
// its own, track 3 with none (the album's then). Texts in UTF-8.
std::string sheetText(bool gbk) {
    const auto text = [gbk](const char* utf8, const char* gbkBytes) {
        return std::string(gbk ? gbkBytes : utf8);
    };
    return "PERFORMER \"" + text("歌手甲", "\xB8\xE8\xCA\xD6\xBC\xD7") + "\"\r\nTITLE \"" +
           text("专辑名", "\xD7\xA8\xBC\xAD\xC3\xFB") +
           "\"\r\nFILE \"rec.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"" +
           text("第一首", "\xB5\xDA\xD2\xBB\xCA\xD7") +
           "\"\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE \"" +
           text("第二首", "\xB5\xDA\xB6\xFE\xCA\xD7") + "\"\r\n    PERFORMER \"" +
           text("歌手乙", "\xB8\xE8\xCA\xD6\xD2\xD2") +
           "\"\r\n    INDEX 01 00:03:00\r\n  TRACK 03 AUDIO\r\n    TITLE \"Night\"\r\n"
           "    INDEX 01 00:06:00\r\n";
}

TEST_F(AudioPieceTags, GivesEachPieceItsTracksTextsFromASheetInAnyEncoding) {
    std::string utf16 = std::string(byteOrderMark(TextEncoding::Utf16Le));
    appendUtf16(utf16, sheetText(false), TextEncoding::Utf16Le);
    const std::pair<const char*, std::string> sheets[] = {
        {"UTF-8 without a mark", sheetText(false)},
        {"UTF-8 with its mark", std::string(kUtf8ByteOrderMark) + sheetText(false)},
        {"UTF-16LE", utf16},
        {"GBK", sheetText(true)},
    };
    const Tags expected[] = {
        {{"title", "第一首"}, {"artist", "歌手甲"}, {"track", "1/3"}},
        {{"title", "第二首"}, {"artist", "歌手乙"}, {"track", "2/3"}},
        {{"title", "Night"}, {"artist", "歌手甲"}, {"track", "3/3"}},
    };
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.extension);
        clearFolders();
        fs::copy_file(TESMORO_AUDIO_MODULE, bin() / kAudioModuleFile);
        const fs::path recording = makeRecording(format);
        for (const auto& [name, bytes] : sheets) {
            SCOPED_TRACE(name);
            testing::writeFile(work() / "rec.cue", bytes);
            testing::expectJobCompleted(split(
                {"-o", outArg(), "--cue", "rec.cue", "--audio", recording.string(), "rec.lrc"}));
            ASSERT_FALSE(fs::exists(piece(format, 4)));
            for (std::size_t n = 1; n <= 3; ++n) {
                SCOPED_TRACE("piece " + std::to_string(n));
                const Tags tags = tagsOf(piece(format, n));
                for (const auto& [key, value] : expected[n - 1]) {
                    EXPECT_EQ(tags.count(key) != 0 ? tags.at(key) : "(none)", value) << key;
                }
                EXPECT_EQ(tags.count("album") != 0 ? tags.at("album") : "", "专辑名");
                EXPECT_EQ(tags.count("album_artist") != 0 ? tags.at("album_artist") : "", "歌手甲");
                expectNoStaleTotal(tags);
            }
        }
    }
}

TEST_F(AudioPieceTags, GivesEachPieceItsChaptersTitle) {
    const fs::path chapters = m_temp / "chapters.txt";
    testing::writeFile(chapters,
                       ";FFMETADATA1\n"
                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=3500\ntitle=第一章\n"
                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=3500\nEND=6200\ntitle=Middle part\n"
                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=6200\nEND=9000\ntitle=晚安\n");
    const char* titles[] = {"第一章", "Middle part", "晚安"};
    const Format formats[] = {
        {"m4b", {"-c:a", "aac", "-b:a", "64k"}},
        {"mp3", {"-c:a", "libmp3lame", "-b:a", "64k"}},
        {"mka", {"-c:a", "libopus", "-b:a", "32k"}},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.extension);
        clearFolders();
        fs::copy_file(TESMORO_AUDIO_MODULE, bin() / kAudioModuleFile);
        const fs::path recording =
            makeRecording(format, {"-i", chapters.string(), "-map", "0:a", "-map_chapters", "1"});

        testing::expectJobCompleted(split({"-o", outArg(), "--chapters", recording.string(),
                                           "--audio", recording.string(), "rec.lrc"}));

        ASSERT_FALSE(fs::exists(piece(format, 4)));
        for (std::size_t n = 1; n <= 3; ++n) {
            SCOPED_TRACE("piece " + std::to_string(n));
            Tags tags = tagsOf(piece(format, n));
            EXPECT_EQ(tags["title"], titles[n - 1]);
            EXPECT_EQ(tags["track"], std::to_string(n) + "/3");
            // What the chapters do not name stays as the recording has it.
            EXPECT_EQ(tags["artist"], "Someone");
            expectNoStaleTotal(tags);
        }
    }
}

// Without titles to give, a piece keeps the recording's tags but its number, n/N in
// place of the recording's, and no other total.
TEST_F(AudioPieceTags, KeepsTheRecordingsTagsButNoTotalOfItsTracks) {
    const Format formats[] = {
        kFormats[0],
        kFormats[1],
        kFormats[3],
        {"opus", {"-c:a", "libopus", "-b:a", "32k"}},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.extension);
        clearFolders();
        fs::copy_file(TESMORO_AUDIO_MODULE, bin() / kAudioModuleFile);
        const fs::path recording = makeRecording(format);
        // The source holds the totals, or the test proves nothing.
        const Tags source = tagsOf(recording);
        EXPECT_EQ(source.count("tracktotal"), 1u);

        testing::expectJobCompleted(
            split({"-o", outArg(), "--at", "4.5", "--audio", recording.string(), "rec.lrc"}));

        for (std::size_t n = 1; n <= 2; ++n) {
            SCOPED_TRACE("piece " + std::to_string(n));
            Tags tags = tagsOf(piece(format, n));
            EXPECT_EQ(tags["track"], std::to_string(n) + "/2");
            EXPECT_EQ(tags["title"], "The whole recording");
            EXPECT_EQ(tags["artist"], "Someone");
            expectNoStaleTotal(tags);
        }
    }
}

}  // namespace
}  // namespace tesmoro
