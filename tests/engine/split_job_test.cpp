/*
 * Tests SplitJob::run from settings to files, using RecordingJobHost, which records messages and
 * progress and names the scratch folder. A run checks the settings, reads the input's time tags
 * into the scratch file lrccon.tmp, loads those records back, writes the numbered pieces, reports
 * one message, and removes both scratch files when it ends normally or is cancelled. The fixture
 * keeps scratch files in program/ and outputs in out/, and other tests use fresh folders of their
 * own. The failure tests check which scratch content remains, which input line and field is named,
 * and that the input is never overwritten.
 */
#include "engine/split_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/messages.h"
#include "engine/scratch_files.h"
#include "tests/support/byte_files.h"
#include "tests/support/recording_job_host.h"
#include "tests/support/same_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_text.h"

namespace tesmoro {
namespace {

using testing::readFile;
using testing::RecordingJobHost;
using testing::TempFolder;
using testing::utf16le;
using testing::writeFile;

// The order of checks is input, then prefix, then folder, then interval. "everything empty" shows
// the input message first, and an empty prefix with an empty folder reports the prefix.
TEST(SettingsChecks, RefuseWithTheFirstFailingCheck) {
    struct Case {
        const char* name;
        SplitSettings settings;
        std::optional<std::string> message;
    };
    const auto settings = [](std::string input, std::string folder, std::string prefix,
                             std::string hours = "0", std::string minutes = "30",
                             std::string seconds = "0") {
        return SplitSettings{input, folder, prefix, hours, minutes, seconds};
    };
    // The extension check looks only at the last three characters, ignoring case, so "songlrc"
    // passes and the two-character "rc" fails.
    const Case cases[] = {
        {"all fine", settings("/a/song.lrc", "/a/", "song"), std::nullopt},
        {"empty input", settings("", "/a/", "song"), messages::kBadInputFile},
        {"everything empty", settings("", "", "", "-1"), messages::kBadInputFile},
        {"wrong extension", settings("/a/song.txt", "/a/", "song"), messages::kBadInputFile},
        {"lrc without a dot passes", settings("/a/songlrc", "/a/", "song"), std::nullopt},
        {"upper case passes", settings("/a/SONG.LRC", "/a/", "song"), std::nullopt},
        {"shorter than lrc", settings("rc", "/a/", "song"), messages::kBadInputFile},
        {"empty prefix", settings("/a/song.lrc", "", "", "-1"), messages::kBadPrefix},
        {"empty folder", settings("/a/song.lrc", "", "song", "-1"), messages::kBadOutputFolder},
        {"negative hours", settings("/a/s.lrc", "/a/", "s", "-1"), messages::kBadInterval},
        {"negative minutes", settings("/a/s.lrc", "/a/", "s", "0", "-1"), messages::kBadInterval},
        {"negative seconds", settings("/a/s.lrc", "/a/", "s", "1", "0", "-1"),
         messages::kBadInterval},
        {"infinite hours", settings("/a/s.lrc", "/a/", "s", "1e999"), messages::kBadInterval},
        {"infinite seconds", settings("/a/s.lrc", "/a/", "s", "0", "2", "1e999"),
         messages::kBadInterval},
        {"hours whose minutes overflow", settings("/a/s.lrc", "/a/", "s", "1e308"),
         messages::kBadInterval},
        {"hours whose seconds overflow", settings("/a/s.lrc", "/a/", "s", "1e306"),
         messages::kBadInterval},
        {"one minute 59", settings("/a/s.lrc", "/a/", "s", "0", "1", "59"),
         messages::kIntervalTooShort},
        {"300 seconds alone", settings("/a/s.lrc", "/a/", "s", "0", "0", "300"),
         messages::kIntervalTooShort},
        {"two minutes", settings("/a/s.lrc", "/a/", "s", "0", "2", "0"), std::nullopt},
        {"one hour", settings("/a/s.lrc", "/a/", "s", "1", "0", "0"), std::nullopt},
        {"letters read as 0", settings("/a/s.lrc", "/a/", "s", "abc", "2", "0"), std::nullopt},
        {"letters in minutes read as 0", settings("/a/s.lrc", "/a/", "s", "0", "abc", "0"),
         messages::kIntervalTooShort},
        {"tiny hours pass", settings("/a/s.lrc", "/a/", "s", "0.0001", "0", "0"), std::nullopt},
        {"hours below half a hundredth of a second",
         settings("/a/s.lrc", "/a/", "s", "1e-6", "0", "0"), messages::kIntervalTooShort},
        {"hours that round to one hundredth of a second",
         settings("/a/s.lrc", "/a/", "s", "0.000002", "0", "0"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SplitSettings& t = c.settings;
        const std::optional<Refusal> refusal =
            checkSettings(t, readSegmentLength(t.hours, t.minutes, t.seconds));
        EXPECT_EQ(refusal ? std::optional<std::string>(refusal->message) : std::nullopt, c.message);
    }
}

class SplitJobTest : public ::testing::Test {
protected:
    // program/ serves as the host's scratch folder and out/ receives the pieces. Settings left
    // unset here take SplitSettings' defaults.
    void SetUp() override {
        std::filesystem::create_directory(m_folder / "program");
        std::filesystem::create_directory(m_folder / "out");
        m_settings.inputPath = (m_folder / "in.lrc").string();
        m_settings.outputFolder = (m_folder / "out").string() + "/";
        m_settings.namePrefix = "p";
        m_settings.minutes = "2";
    }

    JobOutcome run() {
        // The report is kept so tests can look at its pieces and failure after run returns.
        m_report = SplitJob(m_host).run(SplitRequest{.settings = m_settings});
        return m_report.outcome;
    }

    std::filesystem::path scratch() const { return m_folder / "program" / "lrccon.tmp"; }
    std::filesystem::path secondScratch() const { return m_folder / "program" / "lrccon2.tmp"; }
    std::filesystem::path output(int n) const {
        return m_folder / "out" / ("p" + std::to_string(n) + ".lrc");
    }
    std::vector<std::string> outputNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder / "out")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every failed run is expected to give exactly one warning with the general failure text.
    void expectFailed(JobOutcome outcome) {
        EXPECT_EQ(outcome, JobOutcome::Failed);
        ASSERT_EQ(m_host.messages.size(), 1u);
        EXPECT_EQ(m_host.messages[0].kind, MessageKind::Warning);
        EXPECT_EQ(m_host.messages[0].text, messages::kJobFailed);
    }

    TempFolder m_folder;
    RecordingJobHost m_host{m_folder / "program"};
    SplitSettings m_settings;
    JobReport m_report;
};

TEST_F(SplitJobTest, SplitsOrdersAndCleansUp) {
    const std::string input =
        "[ti:Song]\r\n"
        "[ar:Singer]\r\n"
        "[02:10.00][00:05.50]Refrain\r\n"
        "[00:01.00]\xC4\xE3\xBA\xC3\r\n"
        "\r\n"
        "[04:30.25]End\r\n";
    writeFile(m_folder / "in.lrc", input);

    EXPECT_EQ(run(), JobOutcome::Completed);

    // The ti and ar lines have no time tags and the blank line has none, so they produce no
    // entries. "[02:10.00][00:05.50]" gives two entries; after sorting, 2:10 becomes 0:10 in p2
    // and 4:30.25 becomes 0:30.25 in p3.
    EXPECT_EQ(outputNames(), (std::vector<std::string>{"p1.lrc", "p2.lrc", "p3.lrc"}));
    EXPECT_EQ(readFile(output(1)), "[00:01.00]\xC4\xE3\xBA\xC3\r\n[00:05.50]Refrain\r\n");
    EXPECT_EQ(readFile(output(2)), "[00:10.00]Refrain\r\n");
    EXPECT_EQ(readFile(output(3)), "[00:30.25]End\r\n");
    ASSERT_EQ(m_report.pieces.size(), 3u);
    EXPECT_EQ(m_report.pieces[0].lines, 2u);
    EXPECT_EQ(m_report.pieces[2].path, output(3));
    EXPECT_FALSE(std::filesystem::exists(scratch()));
    EXPECT_FALSE(std::filesystem::exists(secondScratch()));
    ASSERT_EQ(m_host.messages.size(), 1u);
    EXPECT_EQ(m_host.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(m_host.messages[0].text, messages::kJobCompleted);
    // The input file is read but left unchanged.
    EXPECT_EQ(readFile(m_folder / "in.lrc"), input);
}

TEST_F(SplitJobTest, RefusedSettingsTouchNothing) {
    writeFile(m_folder / "in.lrc", "[00:01.00]a\r\n");
    m_settings.namePrefix = "";

    // Refusal ends the run before any output or scratch file exists, and its message carries both
    // the text and the RefusalReason.
    EXPECT_EQ(run(), JobOutcome::Refused);

    ASSERT_EQ(m_host.messages.size(), 1u);
    EXPECT_EQ(m_host.messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(m_host.messages[0].text, messages::kBadPrefix);
    EXPECT_EQ(m_host.messages[0].refusal, RefusalReason::EmptyPrefix);
    EXPECT_TRUE(m_report.pieces.empty());
    EXPECT_TRUE(outputNames().empty());
    EXPECT_FALSE(std::filesystem::exists(scratch()));
}

// Stopped on the front's word, the job keeps the finished pieces, takes away the one
// it was writing and its scratch files, and says how many pieces were done.
TEST_F(SplitJobTest, StopsWhenTheHostSaysSo) {
    std::string input;
    // The first 500 lines are at 0:30 and the rest at 2:30, so a full run would give p1 and p2 of
    // 500 lines each.
    for (int k = 0; k < 1000; ++k)
        input += "[" + std::string(k < 500 ? "00" : "02") + ":30.00]line\r\n";
    writeFile(m_folder / "in.lrc", input);
    // Piece 1 holds the first 500 of the 1000 entries. The reading asks at share 0 and
    // the writing asks between pieces and every so many lines, each at the share written
    // so far: the first ask past one half comes with piece 2 under way, and stops it.
    // How often either side asks is theirs to choose, as long as a piece of 500 lines
    // hears a stop before it ends.
    m_host.keepGoing = [](double done) { return done <= 0.5; };

    EXPECT_EQ(run(), JobOutcome::Cancelled);

    // Only the finished piece remains. failure->count holds how many pieces were done.
    EXPECT_EQ(outputNames(), std::vector<std::string>{"p1.lrc"});
    ASSERT_EQ(m_report.pieces.size(), 1u);
    EXPECT_EQ(m_report.pieces[0].lines, 500u);
    ASSERT_TRUE(m_report.failure.has_value());
    EXPECT_EQ(m_report.failure->kind, FailureKind::Cancelled);
    EXPECT_EQ(m_report.failure->count, 1u);
    ASSERT_EQ(m_host.messages.size(), 1u);
    EXPECT_EQ(m_host.messages[0].text, messages::kJobCancelled);
    EXPECT_FALSE(std::filesystem::exists(scratch()));
    EXPECT_FALSE(std::filesystem::exists(secondScratch()));
    // The share done only grows, from 0 on.
    EXPECT_EQ(m_host.progressReports.front(), 0.0);
    EXPECT_TRUE(std::is_sorted(m_host.progressReports.begin(), m_host.progressReports.end()));
}

// Inputs that split without a fault into two-minute pieces, and each piece's bytes.
TEST(SplitJobPieces, WritesEachInputsPieces) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> pieces;
    };
    const std::string odd = "\x81\xFF\x80\xFE";
    // U+1F3B5 in UTF-16LE.
    const std::string pair = std::string("\x3C\xD8\xB5\xDF", 4);
    // Outputs always end lines in CR LF whatever the input used. A UTF-8 mark is repeated at the
    // start of every piece, including the empty second one.
    const Case cases[] = {
        {"input without tags gives one empty file", "just words\r\n[ti:x]\r\n", {""}},
        {"line feed alone ends a line",
         "[00:01.00]a\n[00:02.00]b\n\n[02:30.00]c\n",
         {"[00:01.00]a\r\n[00:02.00]b\r\n", "[00:30.00]c\r\n"}},
        // "[00:01.00]你]" : in UTF-8 the bracket is the 12th character, and it ends the line.
        {"UTF-8 with a mark keeps its tags and mark",
         "\xEF\xBB\xBF[00:01.00]\xE4\xBD\xA0]\r\n[05:00.00]\xE5\xA5\xBD\r\n",
         {"\xEF\xBB\xBF[00:01.00]\xE4\xBD\xA0] \r\n", "\xEF\xBB\xBF",
          "\xEF\xBB\xBF[01:00.00]\xE5\xA5\xBD\r\n"}},
        {"bytes that are no character pass unchanged",
         "[00:01.00]" + odd + "\r\n",
         {"[00:01.00]" + odd + "\r\n"}},
        {"tags of one line come out in time order",
         "[00:03.00][00:01.00][00:02.00]same\r\n[00:04.00]same\r\n[00:00.50]other\r\n",
         {"[00:00.50]other\r\n[00:01.00]same\r\n[00:02.00]same\r\n[00:03.00]same\r\n"
          "[00:04.00]same\r\n"}},
        // "[00:01.00]" then U+1F3B5 and "]": the bracket is character 12 and ends the line.
        {"a UTF-16 surrogate pair is one character and comes back whole",
         "\xFF\xFE" + utf16le("[00:01.00]") + pair + utf16le("]"),
         {"\xFF\xFE" + utf16le("[00:01.00]") + pair + utf16le("] \r\n")}},
    };
    // Each case gets its own folder, with scratch files beside the input because the host is given
    // that folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::filesystem::create_directory(folder / "out");
        writeFile(folder / "in.lrc", c.input);
        RecordingJobHost host(folder.path());
        const SplitSettings settings{
            (folder / "in.lrc").string(), folder.folderText() + "out/", "p", "0", "2", "0"};
        EXPECT_EQ(SplitJob(host).run(SplitRequest{.settings = settings}).outcome,
                  JobOutcome::Completed);
        std::vector<std::string> pieces;
        for (std::size_t n = 1; n <= c.pieces.size(); ++n)
            pieces.push_back(readFile(folder / "out" / ("p" + std::to_string(n) + ".lrc")));
        EXPECT_EQ(pieces, c.pieces);
        // Counting the folder's entries shows that no file beyond the expected pieces was written.
        const auto files = std::distance(std::filesystem::directory_iterator(folder / "out"),
                                         std::filesystem::directory_iterator());
        EXPECT_EQ(static_cast<std::size_t>(files), c.pieces.size());
        EXPECT_FALSE(std::filesystem::exists(folder / "lrccon.tmp"));
        EXPECT_FALSE(std::filesystem::exists(folder / "lrccon2.tmp"));
    }
}

TEST_F(SplitJobTest, MissingInputFailsBeforeAnyScratchFile) {
    // The input does not exist, and the run must fail before creating either scratch file.
    expectFailed(run());
    EXPECT_FALSE(std::filesystem::exists(scratch()));
    EXPECT_FALSE(std::filesystem::exists(secondScratch()));
}

TEST_F(SplitJobTest, InputThatIsNoRegularFileFailsBeforeAnyScratchFile) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    // A folder, a link to an endless device and a named pipe must each be turned away before
    // lrccon.tmp is created.
    const Case cases[] = {
        {"folder", [](const auto& path) { std::filesystem::create_directory(path); }},
        {"endless device",
         [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); }},
        {"pipe", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        RecordingJobHost host(folder.path());
        c.make(folder / "in.lrc");
        SplitSettings settings{
            (folder / "in.lrc").string(), folder.folderText(), "p", "0", "2", "0"};
        EXPECT_EQ(SplitJob(host).run(SplitRequest{.settings = settings}).outcome,
                  JobOutcome::Failed);
        EXPECT_FALSE(std::filesystem::exists(folder / "lrccon.tmp"));
    }
}

TEST_F(SplitJobTest, MissingOutputFolderLeavesBothScratchFiles) {
    writeFile(m_folder / "in.lrc", "[00:01.00]a\r\n[00:02.00]\r\n");
    m_settings.outputFolder = (m_folder / "missing").string() + "/";
    expectFailed(run());
    // Reading finished before the missing folder was hit, so the scratch file keeps both records
    // and is left in place on failure. The second entry's empty text was saved as one space. The
    // second scratch file exists and is empty.
    EXPECT_EQ(readFile(scratch()), "00\r\n01\r\n00\r\na\r\n00\r\n02\r\n00\r\n \r\n");
    EXPECT_EQ(readFile(secondScratch()), "");
}

TEST_F(SplitJobTest, MoreThan5000EntriesFailWithoutOutput) {
    std::string input;
    for (int k = 0; k < 5001; ++k)
        input += "[00:01.00]x\r\n";
    writeFile(m_folder / "in.lrc", input);
    expectFailed(run());
    EXPECT_TRUE(outputNames().empty());
    // The 5001st record is never written.
    EXPECT_EQ(readFile(scratch()).size(), 5000u * std::string("00\r\n01\r\n00\r\nx\r\n").size());
    EXPECT_TRUE(std::filesystem::exists(secondScratch()));
    ASSERT_TRUE(m_host.messages[0].failure.has_value());
    EXPECT_EQ(m_host.messages[0].failure->kind, FailureKind::TooManyEntries);
    EXPECT_EQ(m_host.messages[0].failure->line, 5001u);
}

// 5000 entries is the largest count that still completes.
TEST_F(SplitJobTest, ExactlyFiveThousandEntriesFit) {
    std::string input;
    for (int k = 0; k < 5000; ++k)
        input += "[00:01.00]x\r\n";
    writeFile(m_folder / "in.lrc", input);
    EXPECT_EQ(run(), JobOutcome::Completed);
}

TEST_F(SplitJobTest, LoneBracketLineFailsAndKeepsEarlierRecords) {
    writeFile(m_folder / "in.lrc", "[00:01.00]a\r\n[\r\n[00:02.00]b\r\n");
    expectFailed(run());
    EXPECT_EQ(readFile(scratch()), "00\r\n01\r\n00\r\na\r\n");
    EXPECT_TRUE(outputNames().empty());
}

struct FreshSplit {
    JobOutcome outcome;
    std::vector<RecordingJobHost::Message> messages;
    std::string inputPath;
};

// Splits `input` (the file's bytes) in a fresh folder of its own, into two-minute
// files in out/, with the scratch files beside the input.
FreshSplit splitInAFreshFolder(const std::string& input) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "out");
    writeFile(folder / "in.lrc", input);
    RecordingJobHost host(folder.path());
    const SplitSettings settings{
        (folder / "in.lrc").string(), folder.folderText() + "out/", "p", "0", "2", "0"};
    const JobOutcome outcome = SplitJob(host).run(SplitRequest{.settings = settings}).outcome;
    return {outcome, host.messages, settings.inputPath};
}

TEST_F(SplitJobTest, FieldsThatAreNoNumbersFailOnReload) {
    struct Case {
        const char* name;
        std::string input;
        bool fails;
    };
    // Seconds and hundredths must be numbers when the scratch records are loaded back, while
    // minutes such as "0a" are read leniently, as the scratch reader test also shows.
    const Case cases[] = {
        {"letters in seconds", "[00:ab.00]x\r\n", true},
        {"letters in hundredths", "[00:01.x0]x\r\n", true},
        {"text starting with a bracket", "[00:01.00][ruby]x\r\n", true},
        {"letters in minutes read leniently", "[0a:01.00]x\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitInAFreshFolder(c.input).outcome,
                  c.fails ? JobOutcome::Failed : JobOutcome::Completed);
    }
}

TEST_F(SplitJobTest, FailuresNameTheInputAndItsLine) {
    struct Case {
        const char* name;
        std::string input;
        FailureFacts facts;  // the path is always the input path as given
    };
    const std::string utf16Bad = std::string("\xFF\xFE[\0\x30\0]\0\r\0\n\0a\0\x00\xDC", 16);
    // Line numbers count every line, blank or tagless. One case ends lines with CR alone. A minute
    // of 1e5, that is 100000, does not fit 16 bits, so it fails as OutOfRange on the minutes field
    // and not as NotANumber.
    const Case cases[] = {
        {"lone bracket", "[ti:x]\r\n[\r\n", {.kind = FailureKind::LoneBracket, .line = 2}},
        {"no text start", "\r\n\r\n[00:01.00][\r\n", {.kind = FailureKind::NoTextStart, .line = 3}},
        {"seconds not a number",
         "[00:01.00]a\n[00:02.00]b\n[00:ru.00]c\n",
         {.kind = FailureKind::NotANumber, .line = 3, .field = TagField::Seconds, .value = "ru"}},
        // The text "[ruby]b" is read as a second tag: minutes "ru", seconds "y]".
        {"text that starts with a bracket",
         "[00:01.00]a\r[00:02.00][ruby]b\r",
         {.kind = FailureKind::NotANumber, .line = 2, .field = TagField::Seconds, .value = "y]"}},
        {"blank hundredths",
         "[00:01.00]a\r\n[00:02.  ]\r\n",
         {.kind = FailureKind::NotANumber,
          .line = 2,
          .field = TagField::Hundredths,
          .value = "  "}},
        {"minutes beyond 16 bits",
         "[00:01.00]a\r\n\r\n[1e5:00.00]b\r\n",
         {.kind = FailureKind::OutOfRange, .line = 3, .field = TagField::Minutes, .value = "1e5"}},
        {"ill-formed UTF-16", utf16Bad, {.kind = FailureKind::IllFormedUtf16, .line = 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FreshSplit split = splitInAFreshFolder(c.input);
        EXPECT_EQ(split.outcome, JobOutcome::Failed);
        ASSERT_EQ(split.messages.size(), 1u);
        ASSERT_TRUE(split.messages[0].failure.has_value());
        const FailureFacts& facts = *split.messages[0].failure;
        EXPECT_EQ(facts.kind, c.facts.kind);
        EXPECT_EQ(facts.path, split.inputPath);
        EXPECT_EQ(facts.line, c.facts.line);
        EXPECT_EQ(facts.field, c.facts.field);
        EXPECT_EQ(facts.value, c.facts.value);
        // systemError stays 0 because these are format faults, not errors from the file system.
        EXPECT_EQ(facts.systemError, 0);
    }
}

TEST_F(SplitJobTest, IllFormedUtf16KeepsTheRecordsOfEarlierLines) {
    // Line 3 holds a high surrogate that no low one follows.
    const std::string bytes = std::string("\xFF\xFE", 2) +
                              utf16le("[00:01.00]a\r\n[00:02.00]b\r\n[00:03.00]") +
                              std::string("\x3C\xD8", 2) + utf16le("c\r\n");
    writeFile(m_folder / "in.lrc", bytes);
    expectFailed(run());
    EXPECT_EQ(readFile(scratch()), "00\r\n01\r\n00\r\na\r\n00\r\n02\r\n00\r\nb\r\n");
    EXPECT_EQ(m_host.messages[0].failure->line, 3u);
    EXPECT_TRUE(outputNames().empty());
}

// A split of a file from tests/data/split with -M 2 and prefix "part", compared byte for
// byte with a folder of expected outputs.
struct FixtureCase {
    const char* name;
    const char* input;
    const char* expected;
};

class SplitFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(SplitFixture, WritesTheExpectedFiles) {
    const FixtureCase& c = GetParam();
    // TESMORO_TEST_DATA_DIR is a build definition giving the folder of test data.
    const std::filesystem::path data = std::filesystem::path(TESMORO_TEST_DATA_DIR) / "split";
    TempFolder folder;
    RecordingJobHost host(folder.path());
    const SplitSettings settings{
        (data / c.input).string(), folder.folderText(), "part", "0", "2", "0"};
    const JobReport report = SplitJob(host).run(SplitRequest{.settings = settings});
    ASSERT_EQ(report.outcome, JobOutcome::Completed);
    std::size_t files = 0;
    // Each expected file must exist in the output with the same bytes, and the report's piece
    // count must equal the number of expected files, so no piece is missing or extra.
    for (const auto& entry : std::filesystem::directory_iterator(data / c.expected)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        EXPECT_TRUE(testing::sameBytes(readFile(folder / entry.path().filename().string()),
                                       readFile(entry.path())));
    }
    EXPECT_EQ(report.pieces.size(), files);
}

// The millisecond file splits exactly as the same file with every tag cut to two
// fraction digits; the UTF-16 files exactly as the same lyrics in GBK, each output in
// the input's UTF-16 form with its mark (the expected files are the GBK outputs
// converted by iconv).
INSTANTIATE_TEST_SUITE_P(
    Files, SplitFixture,
    ::testing::Values(
        FixtureCase{"milliseconds", "milliseconds/input.lrc", "milliseconds/expected"},
        FixtureCase{"cut_to_hundredths", "milliseconds/cut.lrc", "milliseconds/expected"},
        FixtureCase{"gbk", "utf16/gbk.lrc", "utf16/expected-gbk"},
        FixtureCase{"utf16_le", "utf16/le.lrc", "utf16/expected-le"},
        FixtureCase{"utf16_be", "utf16/be.lrc", "utf16/expected-be"}),
    [](const ::testing::TestParamInfo<FixtureCase>& param) {
        // The case name becomes the test name.
        return std::string(param.param.name);
    });

TEST_F(SplitJobTest, NeverWritesOverTheInput) {
    // The input sits where the first output would go, reached through "./".
    const std::string input = "[00:01.00]a\r\n";
    writeFile(m_folder / "out" / "p1.lrc", input);
    m_settings.inputPath = (m_folder / "out" / "p1.lrc").string();
    // "/./" makes the folder text differ from the input path while it leads to the same file, so
    // only a comparison of the actual files catches it.
    m_settings.outputFolder = (m_folder / "out").string() + "/./";
    expectFailed(run());
    EXPECT_EQ(readFile(m_folder / "out" / "p1.lrc"), input);
}

TEST_F(SplitJobTest, NeverTruncatesAnInputThatIsTheScratchFile) {
    const std::string input = "[00:01.00]a\r\n";
    writeFile(scratch(), input);
    // The input is reached through a link to lrccon.tmp, so creating the scratch file would
    // truncate the input. The job must fail first and leave its content.
    std::filesystem::create_symlink(scratch(), m_folder / "link.lrc");
    m_settings.inputPath = (m_folder / "link.lrc").string();
    expectFailed(run());
    EXPECT_EQ(readFile(scratch()), input);
}

TEST_F(SplitJobTest, ScratchFilesAtAFolderRoot) {
    // The job asks the host for the folder every time and forms both names the same way.
    RecordingJobHost rootHost("/");
    // scratchPath adds no second separator when the folder text already ends in one, as "/" does.
    EXPECT_EQ(scratchPath(rootHost.scratchDirectory(), kScratchName), "/lrccon.tmp");
    EXPECT_EQ(scratchPath(rootHost.scratchDirectory(), kSecondScratchName), "/lrccon2.tmp");

    // A root's text ends in its separator; so does this folder's. A split there uses
    // both names in it, and a failure names them with one separator, not two.
    const std::string folderText = m_folder.folderText() + "program/";
    const std::string input = "[00:01.00]a\r\n[02:30.00]b\r\n";
    writeFile(m_folder / "in.lrc", input);
    {
        RecordingJobHost host(folderText);
        EXPECT_EQ(SplitJob(host).run(SplitRequest{.settings = m_settings}).outcome,
                  JobOutcome::Completed);
        EXPECT_EQ(outputNames(), (std::vector<std::string>{"p1.lrc", "p2.lrc"}));
        EXPECT_FALSE(std::filesystem::exists(scratch()));
        EXPECT_FALSE(std::filesystem::exists(secondScratch()));
    }
    // With lrccon2.tmp made a folder, creating it fails with CreateFile, and the path is named
    // with one separator. lrccon.tmp, created before it, is left empty.
    std::filesystem::create_directory(secondScratch());
    RecordingJobHost host(folderText);
    EXPECT_EQ(SplitJob(host).run(SplitRequest{.settings = m_settings}).outcome, JobOutcome::Failed);
    ASSERT_EQ(host.messages.size(), 1u);
    ASSERT_TRUE(host.messages[0].failure.has_value());
    EXPECT_EQ(host.messages[0].failure->kind, FailureKind::CreateFile);
    EXPECT_EQ(host.messages[0].failure->path, folderText + "lrccon2.tmp");
    EXPECT_EQ(readFile(scratch()), "");
}

TEST(SplitJobConcurrency, SplitsSharingAProgramFolderKeepTheirOwnEntries) {
    // Both splits use the same scratch names; each must still write only its own lyrics.
    TempFolder folder;
    std::filesystem::create_directory(folder / "program");
    const auto splitInThread = [&folder](const std::string& name) {
        std::filesystem::create_directory(folder / name);
        std::string input;
        // Each line's text is the split's own name, so any text from the other split can be found
        // in an output.
        for (int k = 0; k < 3000; ++k) {
            input += "[" + std::to_string(10 + k / 60) + ":" + std::to_string(10 + k % 50) +
                     ".00]" + name + "\r\n";
        }
        writeFile(folder / name / "in.lrc", input);
        // The thread takes name by value and folder by reference. Both threads join before the
        // checks, while folder is still alive.
        return std::thread([&folder, name] {
            RecordingJobHost host(folder / "program");
            SplitSettings settings{(folder / name / "in.lrc").string(),
                                   (folder / name).string() + "/",
                                   "p",
                                   "0",
                                   "30",
                                   "0"};
            EXPECT_EQ(SplitJob(host).run(SplitRequest{.settings = settings}).outcome,
                      JobOutcome::Completed);
        });
    };
    // Five rounds give the two splits more chances to overlap on the shared scratch names.
    for (int round = 0; round < 5; ++round) {
        std::thread first = splitInThread("first");
        std::thread second = splitInThread("second");
        first.join();
        second.join();
        for (const std::string name : {"first", "second"}) {
            for (const auto& entry : std::filesystem::directory_iterator(folder / name)) {
                if (entry.path().filename() == "in.lrc")
                    continue;
                const std::string content = readFile(entry.path());
                const std::string other = name == "first" ? "second" : "first";
                EXPECT_EQ(content.find(other), std::string::npos) << entry.path();
            }
        }
        // After both runs, no scratch file remains in the shared program folder.
        EXPECT_FALSE(std::filesystem::exists(folder / "program" / "lrccon.tmp"));
    }
}

}  // namespace
}  // namespace tesmoro
