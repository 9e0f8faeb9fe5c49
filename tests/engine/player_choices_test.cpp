// The split job with the player choices: the carried line, headers, the offset, word
// timings and the pieces' encoding, each over a small fixture with its expected pieces.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/split_job.h"
#include "tests/support/byte_files.h"
#include "tests/support/recording_job_host.h"
#include "tests/support/same_bytes.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::RecordingJobHost;
using testing::sameBytes;
using testing::TempFolder;
using testing::writeFile;

fs::path dataPath(const std::string& relative) {
    return fs::path(TESMORO_TEST_DATA_DIR) / relative;
}

// Pieces of two minutes, or at `cutTimes` when given.
struct PlayerCase {
    const char* name;
    const char* input;     // under tests/data
    const char* expected;  // folder under tests/data
    PlayerChoices player;
    std::vector<std::int64_t> cutTimes = {};
};

class PlayerFixture : public ::testing::TestWithParam<PlayerCase> {};

TEST_P(PlayerFixture, WritesTheExpectedPieces) {
    const PlayerCase& c = GetParam();
    TempFolder folder;
    RecordingJobHost host(folder.path());
    SplitRequest request{
        .settings = {dataPath(c.input).string(), folder.folderText(), "part", "0", "2", "0"},
        .player = c.player};
    if (!c.cutTimes.empty()) {
        request.cutSource = CutSource::Times;
        request.cutTimes = c.cutTimes;
    }
    const JobReport report = SplitJob(host).run(request);
    ASSERT_EQ(report.outcome, JobOutcome::Completed);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dataPath(c.expected))) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        EXPECT_TRUE(
            sameBytes(readFile(folder / entry.path().filename().string()), readFile(entry.path())));
    }
    EXPECT_EQ(report.pieces.size(), files);
}

constexpr PlayerChoices kCarry{.carryLine = true};
constexpr PlayerChoices kKeep{.keepHeader = true};
constexpr PlayerChoices kApply{.applyOffset = true};
constexpr PlayerChoices kAll{.carryLine = true, .keepHeader = true, .applyOffset = true};

PlayerChoices keepIn(OutputEncoding encoding) {
    return {.keepHeader = true, .encoding = encoding};
}

// karaoke: word timings always count from their piece; the carried line repeats the
// last entry of an earlier piece (an empty piece's too), unless the piece's own first
// entry is at [00:00.00] (the cuts at 2:05 and 6:30 fall on entries).
// headers: [length:] is never copied, [offset:] only without --apply-offset, which
// moves "third" into piece 1 and clamps "first" at 0.
// gbk: one GBK file in each encoding, headers converted too.
// utf16: the GBK and UTF-16 lyrics of the same song, converted into each other's
// encoding, give the other's pieces byte for byte.
INSTANTIATE_TEST_SUITE_P(
    Choices, PlayerFixture,
    ::testing::Values(
        PlayerCase{"word_timings", "player/karaoke/input.lrc", "player/karaoke/expected-plain", {}},
        PlayerCase{"carry_line", "player/karaoke/input.lrc", "player/karaoke/expected-carry",
                   kCarry},
        PlayerCase{"carry_line_at_times",
                   "player/karaoke/input.lrc",
                   "player/karaoke/expected-carry-at",
                   kCarry,
                   {12500, 18000, 39000, 42000}},
        PlayerCase{
            "headers_dropped", "player/headers/input.lrc", "player/headers/expected-plain", {}},
        PlayerCase{"keep_header", "player/headers/input.lrc", "player/headers/expected-keep",
                   kKeep},
        PlayerCase{"apply_offset", "player/headers/input.lrc", "player/headers/expected-apply",
                   kApply},
        PlayerCase{"every_choice", "player/headers/input.lrc", "player/headers/expected-all", kAll},
        PlayerCase{"gbk_same", "player/gbk/input.lrc", "player/gbk/expected-same",
                   keepIn(OutputEncoding::Same)},
        PlayerCase{"gbk_to_utf8", "player/gbk/input.lrc", "player/gbk/expected-utf-8",
                   keepIn(OutputEncoding::Utf8)},
        PlayerCase{"gbk_to_utf8_bom", "player/gbk/input.lrc", "player/gbk/expected-utf-8-bom",
                   keepIn(OutputEncoding::Utf8Bom)},
        PlayerCase{"gbk_to_gbk", "player/gbk/input.lrc", "player/gbk/expected-gbk",
                   keepIn(OutputEncoding::Gbk)},
        PlayerCase{"gbk_to_utf16le", "player/gbk/input.lrc", "player/gbk/expected-utf-16le",
                   keepIn(OutputEncoding::Utf16Le)},
        PlayerCase{"gbk_to_utf16be", "player/gbk/input.lrc", "player/gbk/expected-utf-16be",
                   keepIn(OutputEncoding::Utf16Be)},
        PlayerCase{"utf16le_to_gbk",
                   "split/utf16/le.lrc",
                   "split/utf16/expected-gbk",
                   {.encoding = OutputEncoding::Gbk}},
        PlayerCase{"utf16be_to_gbk",
                   "split/utf16/be.lrc",
                   "split/utf16/expected-gbk",
                   {.encoding = OutputEncoding::Gbk}},
        PlayerCase{"gbk_to_utf16le_as_the_utf16_input",
                   "split/utf16/gbk.lrc",
                   "split/utf16/expected-le",
                   {.encoding = OutputEncoding::Utf16Le}},
        PlayerCase{"utf16le_to_utf16be",
                   "split/utf16/le.lrc",
                   "split/utf16/expected-be",
                   {.encoding = OutputEncoding::Utf16Be}}),
    [](const ::testing::TestParamInfo<PlayerCase>& param) {
        return std::string(param.param.name);
    });

class PlayerJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(m_folder / "program");
        fs::create_directory(m_folder / "out");
        m_request.settings = {
            (m_folder / "in.lrc").string(), (m_folder / "out").string() + "/", "p", "0", "2", "0"};
    }

    JobOutcome run() {
        m_report = SplitJob(m_host).run(m_request);
        return m_report.outcome;
    }
    std::string output(int n) const {
        return readFile(m_folder / "out" / ("p" + std::to_string(n) + ".lrc"));
    }
    std::optional<FailureFacts> failure() const {
        if (m_host.messages.size() != 1 || m_host.messages[0].text != messages::kJobFailed)
            return std::nullopt;
        return m_host.messages[0].failure;
    }

    TempFolder m_folder;
    RecordingJobHost m_host{m_folder / "program"};
    SplitRequest m_request;
    JobReport m_report;
};

TEST_F(PlayerJobTest, FailsOnALineThePiecesCannotCarryBeforeAnyPiece) {
    struct Case {
        const char* name;
        std::string input;
        OutputEncoding encoding;
        FailureKind kind;
        std::size_t line;
        std::string value;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<Case> cases{
        {"a GBK pair with no character", "[ti:x]\r\n[00:01.00]ok\r\n[00:02.00]\xA1\x40\r\n",
         OutputEncoding::Utf8, FailureKind::Undecodable, 3, ""},
        {"GBK checked when it stays GBK", "[00:01.00]ok\r\n[03:00.00]\xFF\r\n", OutputEncoding::Gbk,
         FailureKind::Undecodable, 2, ""},
        {"UTF-8 that is not", bom + "[00:01.00]\xC3\r\n", OutputEncoding::Utf16Le,
         FailureKind::Undecodable, 1, ""},
        {"a character GBK lacks",
         bom + "[ti:x]\r\n[00:01.00]ok\r\n[00:02.00]smile \xF0\x9F\x98\x80", OutputEncoding::Gbk,
         FailureKind::Unencodable, 3, "U+1F600"},
        {"the first line at fault in input order",
         bom + "[05:00.00]\xC3\x80\r\n[00:01.00]\xF0\x9F\x98\x80\r\n", OutputEncoding::Gbk,
         FailureKind::Unencodable, 1, "U+00C0"},
        {"a kept header", bom + "[00:01.00]ok\r\n[ar:\xF0\x9F\x98\x80]\r\n", OutputEncoding::Gbk,
         FailureKind::Unencodable, 2, "U+1F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.messages.clear();
        writeFile(m_folder / "in.lrc", c.input);
        m_request.player = {.keepHeader = true, .encoding = c.encoding};
        EXPECT_EQ(run(), JobOutcome::Failed);
        const std::optional<FailureFacts> facts = failure();
        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(facts->kind, c.kind);
        EXPECT_EQ(facts->line, c.line);
        EXPECT_EQ(facts->value, c.value);
        EXPECT_EQ(facts->path, m_request.settings.inputPath);
        EXPECT_TRUE(m_report.pieces.empty());
        EXPECT_FALSE(fs::exists(m_folder / "out" / "p1.lrc"));
    }
}

TEST_F(PlayerJobTest, SameEncodingPassesWhatOtherEncodingsRefuse) {
    // Today's output copies the bytes, whatever they are.
    writeFile(m_folder / "in.lrc", "[00:01.00]\xA1\x40\xFF\r\n");
    EXPECT_EQ(run(), JobOutcome::Completed);
    EXPECT_EQ(output(1), "[00:01.00]\xA1\x40\xFF\r\n");
}

TEST_F(PlayerJobTest, AnOffsetThatPushesMinutesPastTheTableFails) {
    // No tag reaches past 6,039 minutes; an offset of -1,966,020,000 ms (32,767 minutes)
    // takes the second entry one minute too far.
    writeFile(m_folder / "in.lrc", "[offset:-1966020000]\r\n[00:00.00]a\r\n[00:01:00.00]b\r\n");
    m_request.player.applyOffset = true;
    m_request.cutSource = CutSource::Times;
    m_request.cutTimes = {100};
    EXPECT_EQ(run(), JobOutcome::Failed);
    const std::optional<FailureFacts> facts = failure();
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->kind, FailureKind::OutOfRange);
    EXPECT_EQ(facts->field, TagField::Minutes);
    EXPECT_EQ(facts->value, "32768");
    EXPECT_EQ(facts->line, 3u);
}

TEST_F(PlayerJobTest, HeadersAndTheCarriedLineCountTowardsNoLimit) {
    // 5,000 entries still fit with headers and carried lines around them, and the
    // scratch file holds the same records as without them.
    std::string input = "[ti:Full]\r\n[offset:0]\r\n";
    for (int k = 0; k < 5000; ++k)
        input += "[" + std::string(k < 2500 ? "00" : "03") + ":01.00]x\r\n";
    writeFile(m_folder / "in.lrc", input);
    m_request.player = kAll;
    EXPECT_EQ(run(), JobOutcome::Completed);
    ASSERT_EQ(m_report.pieces.size(), 2u);
    EXPECT_EQ(m_report.pieces[0].lines, 2501u);  // the header and 2,500 entries
    EXPECT_EQ(m_report.pieces[1].lines, 2502u);  // the header, the carried line, 2,500
    EXPECT_TRUE(output(2).starts_with("[ti:Full]\r\n[00:00.00]x\r\n[01:01.00]x\r\n"));

    // A split that fails once the scratch file is complete leaves it for a look.
    std::string scratchWith;
    for (const PlayerChoices player : {kAll, PlayerChoices{}}) {
        m_request.player = player;
        m_request.settings.outputFolder = (m_folder / "missing").string() + "/";
        m_host.messages.clear();
        EXPECT_EQ(run(), JobOutcome::Failed);
        const std::string scratch = readFile(m_folder / "program" / "lrccon.tmp");
        if (scratchWith.empty())
            scratchWith = scratch;
        else
            EXPECT_TRUE(sameBytes(scratch, scratchWith));
    }
}

TEST_F(PlayerJobTest, EveryChoiceCombinesWithEveryCutPlan) {
    // One input, every cut plan, every choice: the pieces hold the headers first, then
    // the carried line where due, then the entries with their timings counted from the
    // piece's start.
    writeFile(m_folder / "in.lrc",
              "[ti:t]\r\n[offset:+1000]\r\n[00:31.00]<00:31.00>a\r\n[02:41.00]<02:41.50>b\r\n");
    struct Case {
        const char* name;
        CutSource source;
        std::string minutes;
        std::vector<std::int64_t> cuts;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases{
        {"fixed length",
         CutSource::Length,
         "2",
         {},
         {"[ti:t]\r\n[00:30.00]<00:30.00>a\r\n",
          "[ti:t]\r\n[00:00.00]<00:00.00>a\r\n[00:40.00]<00:40.50>b\r\n"}},
        {"fixed length with hundredths",
         CutSource::Length,
         "2.005",
         {},
         {"[ti:t]\r\n[00:30.00]<00:30.00>a\r\n",
          "[ti:t]\r\n[00:00.00]<00:00.00>a\r\n[00:39.70]<00:40.20>b\r\n"}},
        {"cut times",
         CutSource::Times,
         "2",
         {3000, 16000},
         {"[ti:t]\r\n", "[ti:t]\r\n[00:00.00]<00:00.00>a\r\n",
          "[ti:t]\r\n[00:00.00]<00:00.50>b\r\n"}},
        {"a cut on the first entry",
         CutSource::Times,
         "2",
         {3000, 9000},
         {"[ti:t]\r\n", "[ti:t]\r\n[00:00.00]<00:00.00>a\r\n",
          "[ti:t]\r\n[00:00.00]<00:00.00>a\r\n[01:10.00]<01:10.50>b\r\n"}},
    };
    m_request.player = kAll;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_request.cutSource = c.source;
        m_request.settings.minutes = c.minutes;
        m_request.cutTimes = c.cuts;
        ASSERT_EQ(run(), JobOutcome::Completed);
        ASSERT_EQ(m_report.pieces.size(), c.pieces.size());
        for (std::size_t n = 0; n < c.pieces.size(); ++n) {
            SCOPED_TRACE(n + 1);
            EXPECT_TRUE(sameBytes(output(static_cast<int>(n) + 1), c.pieces[n]));
        }
    }
}

}  // namespace
}  // namespace tesmoro
