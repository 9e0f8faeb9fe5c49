// The CUE sheet and the LRC input as a hostile user gives them: sheets with a track
// started twice or out of order, a FIFO or a folder as the sheet, reads long enough to
// be stopped, and outputs that would replace a file the run reads or has written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/cue_sheet.h"
#include "engine/file_set.h"
#include "engine/messages.h"
#include "engine/split_job.h"
#include "tests/support/byte_files.h"
#include "tests/support/recording_job_host.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::RecordingJobHost;
using testing::TempFolder;
using testing::writeFile;

constexpr const char* kTwoTracks =
    "FILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    INDEX 01 02:00:00\r\n";

// The sheet is opened as the input is: anything but a regular file is refused before a
// byte is read, and a FIFO without a writer never makes the open wait.
TEST(CueSheetFile, RefusesEverythingButARegularFileAtOnce) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo.cue").c_str(), 0600), 0);
    fs::create_directory(folder / "folder.cue");
    fs::create_symlink("/dev/zero", folder / "zero.cue");
    struct Case {
        const char* name;
        fs::path path;
        FailureKind kind;
        int systemError;
    };
    const Case cases[] = {
        {"a FIFO", folder / "fifo.cue", FailureKind::InputNotAFile, 0},
        {"a folder", folder / "folder.cue", FailureKind::InputNotAFile, 0},
        {"a device", "/dev/null", FailureKind::InputNotAFile, 0},
        {"a link to an endless device", folder / "zero.cue", FailureKind::InputNotAFile, 0},
        {"nothing there", folder / "missing.cue", FailureKind::OpenInput, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readCueSheet(c.path, "shown.cue");
            ADD_FAILURE() << "read";
        } catch (const JobFailure& failure) {
            EXPECT_EQ(failure.facts().kind, c.kind);
            EXPECT_EQ(failure.facts().path, "shown.cue");
            if (c.systemError != 0) {
                EXPECT_EQ(failure.facts().systemError, c.systemError);
            }
        }
    }
}

TEST(CueSheetFile, ReadsASheetAndRefusesOneLargerThanAnySheet) {
    TempFolder folder;
    writeFile(folder / "a.cue", kTwoTracks);
    EXPECT_EQ(readCueSheet(folder / "a.cue", "a.cue").cuts, std::vector<std::int64_t>{12000});

    writeFile(folder / "big.cue", std::string(kTwoTracks) + std::string(1024 * 1024, '\n'));
    try {
        readCueSheet(folder / "big.cue", "big.cue");
        ADD_FAILURE() << "read";
    } catch (const JobFailure& failure) {
        EXPECT_EQ(failure.facts().kind, FailureKind::BadCutSource);
        EXPECT_EQ(failure.facts().fault, SourceFault::SheetTooLarge);
    }
}

class HostileJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(m_folder / "out");
        fs::create_directory(m_folder / "scratch");
    }

    SplitRequest request(const fs::path& input) const {
        SplitRequest request;
        request.settings = {input.string(), (m_folder / "out").string() + "/", "p", "0", "2", "0"};
        return request;
    }

    fs::path out(const std::string& name) const { return m_folder / "out" / name; }

    TempFolder m_folder;
    RecordingJobHost m_host{m_folder / "scratch"};
};

// A stop is heard while the sheet is read: it is asked every few blocks.
TEST_F(HostileJobTest, AStopIsHeardWhileTheCueSheetIsRead) {
    writeFile(m_folder / "in.lrc", "[00:01.00]a\r\n");
    writeFile(m_folder / "long.cue",
              std::string(kTwoTracks) + std::string(900 * 1024, ' ') + "\r\n");
    SplitRequest asked = request(m_folder / "in.lrc");
    asked.cutSource = CutSource::CueSheet;
    asked.cueSheet = (m_folder / "long.cue").string();
    m_host.keepGoing = [](double) { return false; };

    const JobReport report = SplitJob(m_host).run(asked);

    EXPECT_EQ(report.outcome, JobOutcome::Cancelled);
    ASSERT_TRUE(report.failure.has_value());
    EXPECT_EQ(report.failure->kind, FailureKind::Cancelled);
    EXPECT_EQ(report.failure->count, 0u);
    EXPECT_TRUE(fs::is_empty(m_folder / "out"));
    EXPECT_TRUE(fs::is_empty(m_folder / "scratch"));
}

// A stop is heard while the input is read, long before its end, and the scratch files
// made for it go.
TEST_F(HostileJobTest, AStopIsHeardWhileTheInputIsRead) {
    std::string lyrics;
    // Lines without tags: as many as it takes, and no entry limit stops the reading.
    const std::string line = std::string(200, 'x') + "\r\n";
    while (lyrics.size() < 3 * 1024 * 1024)
        lyrics += line;
    writeFile(m_folder / "in.lrc", lyrics);
    std::size_t asked = 0;
    m_host.keepGoing = [&asked](double) { return ++asked < 2; };

    const JobReport report = SplitJob(m_host).run(request(m_folder / "in.lrc"));

    EXPECT_EQ(report.outcome, JobOutcome::Cancelled);
    ASSERT_TRUE(report.failure.has_value());
    EXPECT_EQ(report.failure->kind, FailureKind::Cancelled);
    EXPECT_EQ(asked, 2u);
    EXPECT_TRUE(fs::is_empty(m_folder / "out"));
    EXPECT_TRUE(fs::is_empty(m_folder / "scratch"));
    ASSERT_EQ(m_host.messages.size(), 1u);
    EXPECT_EQ(m_host.messages[0].text, messages::kJobCancelled);
}

// Every file the request reads is an input, the CUE sheet too: a piece of its name
// fails the job and leaves the sheet as it was.
TEST_F(HostileJobTest, NoPieceReplacesTheCueSheet) {
    writeFile(m_folder / "in.lrc", "[00:01.00]a\r\n[03:00.00]b\r\n");
    writeFile(out("p2.lrc"), kTwoTracks);
    SplitRequest asked = request(m_folder / "in.lrc");
    asked.cutSource = CutSource::CueSheet;
    asked.cueSheet = out("p2.lrc").string();

    const JobReport report = SplitJob(m_host).run(asked);

    EXPECT_EQ(report.outcome, JobOutcome::Failed);
    ASSERT_TRUE(report.failure.has_value());
    EXPECT_EQ(report.failure->kind, FailureKind::OutputIsInput);
    EXPECT_EQ(report.failure->path, out("p2.lrc").string());
    EXPECT_EQ(readFile(out("p2.lrc")), kTwoTracks);
}

// Jobs of one run share the files written so far: a later job never replaces one, by
// whatever path it comes to it.
TEST_F(HostileJobTest, NoJobReplacesAFileAnEarlierJobOfTheRunWrote) {
    fs::create_directory(m_folder / "a");
    fs::create_directory(m_folder / "b");
    writeFile(m_folder / "a" / "song.lrc", "[00:01.00]first\r\n");
    writeFile(m_folder / "b" / "song.lrc", "[00:01.00]second\r\n");
    fs::create_directory_symlink(m_folder / "out", m_folder / "link");
    FileSet written;

    const JobReport first = SplitJob(m_host, written).run(request(m_folder / "a" / "song.lrc"));
    ASSERT_EQ(first.outcome, JobOutcome::Completed);
    SplitRequest second = request(m_folder / "b" / "song.lrc");
    second.settings.outputFolder = (m_folder / "link").string() + "/";
    const JobReport report = SplitJob(m_host, written).run(second);

    EXPECT_EQ(report.outcome, JobOutcome::Failed);
    ASSERT_TRUE(report.failure.has_value());
    EXPECT_EQ(report.failure->kind, FailureKind::OutputWrittenBefore);
    EXPECT_EQ(report.failure->path, (m_folder / "link" / "p1.lrc").string());
    EXPECT_EQ(readFile(out("p1.lrc")), "[00:01.00]first\r\n");
    EXPECT_TRUE(written.holds(out("p1.lrc")));

    // A job of its own keeps nothing of another's.
    EXPECT_EQ(SplitJob(m_host).run(second).outcome, JobOutcome::Completed);
    EXPECT_EQ(readFile(out("p1.lrc")), "[00:01.00]second\r\n");
}

}  // namespace
}  // namespace tesmoro
