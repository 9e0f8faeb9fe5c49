// Chapter starts as libavformat reads them from the containers that carry chapters,
// and the failures of files that cannot be read, through the loaded module.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_tools.h"
#include "engine/job_failure.h"
#include "tests/audio/opened_files.h"
#include "tests/audio/recordings.h"
#include "tests/support/byte_files.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;

// Chapters at 0, 1.5 s and 4.25 s of an 11-second recording.
constexpr const char* kChapterMetadata =
    ";FFMETADATA1\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=One\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=4250\ntitle=Two\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=4250\nEND=11000\ntitle=Three\n";

// The starts in whole milliseconds, exactly; -1 for a start that is not a whole one.
std::vector<std::int64_t> milliseconds(const std::vector<ExactTime>& starts) {
    std::vector<std::int64_t> result;
    for (const ExactTime& start : starts) {
        const std::int64_t scaled = start.ticks * 1000;  // small times: no overflow
        result.push_back(scaled % start.perSecond == 0 ? scaled / start.perSecond : -1);
    }
    return result;
}

void appendBigEndian(std::string& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void appendSyncSafe(std::string& bytes, std::uint32_t value) {
    for (int shift = 21; shift >= 0; shift -= 7)
        bytes.push_back(static_cast<char>((value >> shift) & 0x7F));
}

// An ID3v2.4 tag of CHAP frames, written in the order given: {id, start ms, end ms}.
struct ChapterFrame {
    std::string id;
    std::uint32_t start;
    std::uint32_t end;
};

std::string id3ChapterTag(const std::vector<ChapterFrame>& chapters) {
    std::string frames;
    for (const ChapterFrame& chapter : chapters) {
        std::string body = chapter.id + '\0';
        appendBigEndian(body, chapter.start);
        appendBigEndian(body, chapter.end);
        appendBigEndian(body, 0xFFFFFFFF);  // no byte offsets
        appendBigEndian(body, 0xFFFFFFFF);
        frames += "CHAP";
        appendSyncSafe(frames, static_cast<std::uint32_t>(body.size()));
        frames += std::string(2, '\0');
        frames += body;
    }
    std::string tag = "ID3";
    tag += '\x04';
    tag += std::string(2, '\0');
    appendSyncSafe(tag, static_cast<std::uint32_t>(frames.size()));
    return tag + frames;
}

class ChapterStarts : public ::testing::Test {
protected:
    void SetUp() override {
        testing::writeWav(m_temp / "whole.wav", testing::burstPlan(11.0));
        testing::writeFile(m_temp / "chapters.txt", kChapterMetadata);
    }

    // The recording with the three chapters, in `name`'s container.
    fs::path withChapters(const std::string& name, const std::vector<std::string>& codec) {
        std::vector<std::string> args = {"-i",
                                         (m_temp / "whole.wav").string(),
                                         "-i",
                                         (m_temp / "chapters.txt").string(),
                                         "-map",
                                         "0:a",
                                         "-map_chapters",
                                         "1"};
        args.insert(args.end(), codec.begin(), codec.end());
        args.push_back((m_temp / name).string());
        EXPECT_TRUE(testing::runFfmpeg(args));
        return m_temp / name;
    }

    testing::TempFolder m_temp;
};

TEST_F(ChapterStarts, ReadsTheChaptersOfEachContainer) {
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::string> codec;
    };
    const Case cases[] = {
        {"AAC in M4B", "book.m4b", {"-c:a", "aac", "-f", "ipod"}},
        {"AAC in M4A", "book.m4a", {"-c:a", "aac"}},
        {"AAC in MP4", "book.mp4", {"-c:a", "aac"}},
        {"Vorbis in Matroska", "book.mka", {"-c:a", "libvorbis"}},
        {"MP3 with ID3 chapter frames", "book.mp3", {"-c:a", "libmp3lame"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = withChapters(c.file, c.codec);
        EXPECT_EQ(milliseconds(testing::chapterStarts(file)),
                  (std::vector<std::int64_t>{0, 1500, 4250}));
    }
}

// Ogg keeps chapters as CHAPTERnnn comments. They are written here as comments, since
// FFmpeg 5.1's Ogg writer rounds the chapters' seconds (1.5 s becomes 00:00:02.500).
TEST_F(ChapterStarts, ReadsTheChapterCommentsOfOgg) {
    for (const char* codec : {"libvorbis", "libopus"}) {
        SCOPED_TRACE(codec);
        const fs::path file = m_temp / (std::string("book-") + codec + ".ogg");
        ASSERT_TRUE(
            testing::runFfmpeg({"-i", (m_temp / "whole.wav").string(), "-c:a", codec,
                                "-metadata:s:a:0", "CHAPTER000=00:00:00.000", "-metadata:s:a:0",
                                "CHAPTER000NAME=One", "-metadata:s:a:0", "CHAPTER001=00:00:01.500",
                                "-metadata:s:a:0", "CHAPTER002=00:00:04.250", file.string()}));
        EXPECT_EQ(milliseconds(testing::chapterStarts(file)),
                  (std::vector<std::int64_t>{0, 1500, 4250}));
    }
}

// A video's chapters count as well as a recording's.
TEST_F(ChapterStarts, ReadsTheChaptersOfAVideo) {
    const fs::path file = m_temp / "film.mkv";
    ASSERT_TRUE(testing::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x32:duration=5", "-i",
                                    (m_temp / "chapters.txt").string(), "-map", "0:v",
                                    "-map_chapters", "1", "-c:v", "ffv1", file.string()}));
    EXPECT_EQ(milliseconds(testing::chapterStarts(file)),
              (std::vector<std::int64_t>{0, 1500, 4250}));
}

// ID3 chapter frames may come in any order; the starts come back earliest first.
TEST_F(ChapterStarts, OrdersChapterFramesByTheirStart) {
    const fs::path plain = m_temp / "plain.mp3";
    ASSERT_TRUE(testing::runFfmpeg({"-i", (m_temp / "whole.wav").string(), "-c:a", "libmp3lame",
                                    "-id3v2_version", "0", "-write_xing", "0", plain.string()}));
    const fs::path book = m_temp / "book.mp3";
    testing::writeFile(book,
                       id3ChapterTag({{"c3", 7000, 11000}, {"c1", 0, 2000}, {"c2", 2000, 7000}}) +
                           testing::readFile(plain));
    EXPECT_EQ(milliseconds(testing::chapterStarts(book)),
              (std::vector<std::int64_t>{0, 2000, 7000}));
}

TEST_F(ChapterStarts, GivesNoStartsForAFileWithoutChapters) {
    const fs::path file = m_temp / "plain.m4a";
    ASSERT_TRUE(
        testing::runFfmpeg({"-i", (m_temp / "whole.wav").string(), "-c:a", "aac", file.string()}));
    EXPECT_TRUE(testing::chapterStarts(file).empty());
}

struct UnreadableCase {
    const char* name;
    const char* file;
    FailureKind kind;    // ReadAudio from the module, or the job's open refusing it
    const char* reason;  // FFmpeg's or the module's words; none from the open
};

// A file that cannot be read fails with its path and FFmpeg's own words; when it is a
// piece, the path is that piece's.
class UnreadableAudio : public ::testing::Test {
protected:
    void SetUp() override {
        testing::writeWav(m_temp / "good.wav", testing::burstPlan(1.0));
        testing::writeFile(m_temp / "lyrics.lrc", "[00:01.00]not a recording\n");
        testing::writeFile(m_temp / "noise.bin", "\x01\x02\x03 no frames here");
        fs::create_directory(m_temp / "folder.mp3");
        ASSERT_TRUE(testing::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x32:duration=0.2",
                                        "-c:v", "ffv1", (m_temp / "picture.mkv").string()}));
    }

    template <typename Call>
    void expectReadFailure(const UnreadableCase& c, Call&& call) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_temp / c.file;
        try {
            call(file);
            ADD_FAILURE() << "no failure";
        } catch (const JobFailure& failure) {
            EXPECT_EQ(failure.facts().kind, c.kind);
            EXPECT_EQ(failure.facts().path, file.string());
            EXPECT_EQ(failure.facts().reason, c.reason);
        }
    }

    const std::vector<UnreadableCase> m_files = {
        {"a missing file", "missing.mp3", FailureKind::OpenInput, ""},
        {"bytes of no format", "noise.bin", FailureKind::ReadAudio,
         "Invalid data found when processing input"},
        {"a folder", "folder.mp3", FailureKind::InputNotAFile, ""},
    };
    // FFmpeg opens LRC files (as subtitles) and videos, but finds no sound in them.
    const std::vector<UnreadableCase> m_silentFiles = {
        {"lyrics", "lyrics.lrc", FailureKind::ReadAudio, "no audio stream"},
        {"a video without sound", "picture.mkv", FailureKind::ReadAudio, "no audio stream"},
    };
    testing::TempFolder m_temp;
};

TEST_F(UnreadableAudio, FailsToReadChapters) {
    for (const UnreadableCase& c : m_files)
        expectReadFailure(c, [](const fs::path& file) { testing::chapterStarts(file); });
}

TEST_F(UnreadableAudio, FailsToPlaceAPieceItCannotRead) {
    std::vector<UnreadableCase> cases = m_files;
    cases.insert(cases.end(), m_silentFiles.begin(), m_silentFiles.end());
    for (const UnreadableCase& c : cases) {
        expectReadFailure(c, [this](const fs::path& file) {
            testing::pieceOrigins({m_temp / "good.wav", file, m_temp / "good.wav"});
        });
        expectReadFailure(c, [this](const fs::path& file) {
            testing::pieceOrigins({m_temp / "good.wav", m_temp / "good.wav", file});
        });
    }
}

}  // namespace
}  // namespace tesmoro
