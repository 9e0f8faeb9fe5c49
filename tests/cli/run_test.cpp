/*
 * Tests the command-line entry point run() and the helper that derives an output folder and name
 * prefix from an input path. The RunTest fixture calls run() in-process with an argument vector, a
 * callback that hands out the scratch folder, and two string streams standing in for standard
 * output and standard error. Each test then checks the exit code, the exact text on both streams,
 * and which files exist in the work, output and scratch folders. The scratch callback counts its
 * calls and can raise a signal, so tests can tell whether a job started and can interrupt a split
 * in the middle.
 */
#include "cli/run.h"

#include <signal.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/parse_args.h"
#include "engine/messages.h"
#include "tesmoro_config.h"
#include "tests/support/byte_files.h"
#include "tests/support/program_folder.h"
#include "tests/support/same_bytes.h"
#include "tests/support/temp_folder.h"

namespace tesmoro::cli {
namespace {

namespace fs = std::filesystem;
using testing::fileNames;
using testing::kBothScratchFiles;
using testing::readFile;
using testing::sameBytes;
using testing::TempFolder;
using testing::writeFile;

// Two entries two minutes apart, so a split at 2 minutes gives two files.
constexpr const char* kTwoEntries = "[00:10.00]a\r\n[02:30.00]b\r\n";

// One row of the name-derivation table; an empty expected value means the input yields no names at
// all.
struct NamesCase {
    const char* name;
    std::string input;
    std::string workingDirectory;
    std::optional<OutputNames> expected;
};

// The rows show that the input is joined to the working directory as text, with no normalising,
// and only a final extension of exactly three characters after a dot is stripped.
TEST(DeriveOutputNamesFromInput, PutsTheWorkingDirectoryInFrontAndKeepsDotsAsTyped) {
    const NamesCase cases[] = {
        {"a bare name lies in the working directory", "a.lrc", "/w", OutputNames{"/w/", "a"}},
        {"./ stays", "./a.lrc", "/w", OutputNames{"/w/./", "a"}},
        {"a working directory with a trailing separator", "a.lrc", "/w/", OutputNames{"/w/", "a"}},
        {"the root as working directory", "a.lrc", "/", OutputNames{"/", "a"}},
        {"a subfolder", "sub/a.lrc", "/w", OutputNames{"/w/sub/", "a"}},
        // Only the file system knows where ".." after a symbolic link leads.
        {".. stays", "lnk/../x/./b.lrc", "/w/d", OutputNames{"/w/d/lnk/../x/./", "b"}},
        {"an absolute input ignores the working directory", "/m/song.LRC", "/w",
         OutputNames{"/m/", "song"}},
        {"an absolute input stays as typed", "/m//n/../song.lrc", "/w",
         OutputNames{"/m//n/../", "song"}},
        {"a file in the root", "/a.lrc", "/w", OutputNames{"/", "a"}},
        {"only the last dot counts", "/m/my.song.txt", "/w", OutputNames{"/m/", "my.song"}},
        {"nothing before the dot gives an empty prefix", "/m/.lrc", "/w", OutputNames{"/m/", ""}},
        {"Chinese names count characters", "/歌词/第一首.lrc", "/w",
         OutputNames{"/歌词/", "第一首"}},
        {"no dot and three characters at the end", "/m/songlrc", "/w", std::nullopt},
        {"a four-character extension", "/m/song.lrc2", "/w", std::nullopt},
        {"without a working directory a relative input stays relative", "a.lrc", "",
         OutputNames{"", "a"}},
        {"a Chinese working directory", "a.lrc", "/歌词", OutputNames{"/歌词/", "a"}},
        {"a working directory named in GBK keeps its bytes", "a.lrc", "/\xB8\xE8\xB4\xCA",
         OutputNames{"/\xB8\xE8\xB4\xCA/", "a"}},
    };
    // SCOPED_TRACE puts the row's name in any failure message, so a failing row can be found in
    // the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto names = deriveOutputNamesFromInput(c.input, c.workingDirectory);
        // ASSERT ends the test on a mismatch, so the dereferences below only run when both sides
        // hold names.
        ASSERT_EQ(names.has_value(), c.expected.has_value());
        if (names) {
            EXPECT_EQ(names->folder, c.expected->folder);
            EXPECT_EQ(names->prefix, c.expected->prefix);
        }
    }
}

/// Runs run() in-process on files in a fresh temporary folder: the input lives in
/// work/, outputs go to out/ and scratch files to scratch/.
class RunTest : public ::testing::Test {
protected:
    // Every test starts with the input holding kTwoEntries; later checks that the input still
    // equals kTwoEntries show that a run left it alone.
    void SetUp() override {
        fs::create_directory(work());
        fs::create_directory(outFolder());
        fs::create_directory(scratch());
        writeFile(input(), kTwoEntries);
    }

    fs::path work() const { return m_temp.path() / "work"; }
    fs::path outFolder() const { return m_temp.path() / "out"; }
    fs::path scratch() const { return m_temp.path() / "scratch"; }
    fs::path input() const { return work() / "song.lrc"; }
    // The trailing separator marks the -o value as a folder by its form, whether or not it exists.
    std::string outArg() const { return outFolder().string() + "/"; }

    // Both streams are emptied first so each call is judged on its own output; m_scratchAsked is
    // not reset here and keeps counting across calls in one test.
    ExitCode runWith(const std::vector<std::string>& args) {
        m_out.str("");
        m_err.str("");
        return run(
            args,
            [this] {
                // Refused or malformed runs must never reach this callback, which the tests check
                // through this counter.
                ++m_scratchAsked;
                // The job asks for the folder once it has read its plan: a signal
                // raised here comes in the middle of the split.
                if (m_signalAtScratch != 0)
                    std::raise(m_signalAtScratch);
                // Hands back the fixture's scratch/ folder after any signal raised above has been
                // handled.
                return scratch();
            },
            m_out, m_err);
    }

    TempFolder m_temp;
    std::ostringstream m_out;
    std::ostringstream m_err;
    // How many times run() asked for the scratch folder.
    int m_scratchAsked = 0;
    // Signal number raised inside the scratch callback; 0 raises nothing.
    int m_signalAtScratch = 0;
};

// What `signal` does now, for the check that a run puts back what it found.
sighandler_t dispositionOf(int signal) {
    // A zero-initialised sigaction passed as the old-action output while the new action is null,
    // so the call only reads the current disposition and changes nothing.
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

TEST_F(RunTest, CompletedSplitReportsOnStandardOutput) {
    // With -M 2 the entries at 0:10 and 2:30 fall into pieces one and two.
    EXPECT_EQ(runWith({"-o", outArg(), "-p", "part", "-M", "2", input().string()}),
              ExitCode::Completed);
    EXPECT_EQ(m_out.str(), std::string(messages::kJobCompleted) + "\n");
    EXPECT_EQ(m_err.str(), "");
    EXPECT_EQ(fileNames(outFolder()), (std::set<std::string>{"part1.lrc", "part2.lrc"}));
    // Piece two starts at 2:00, so the entry at 2:30 is rewritten relative to that start: 2:30
    // minus 2:00 gives 0:30.
    EXPECT_EQ(readFile(outFolder() / "part2.lrc"), "[00:30.00]b\r\n");
    // A completed split leaves no scratch file behind.
    EXPECT_EQ(fileNames(scratch()), std::set<std::string>{});
    EXPECT_EQ(m_scratchAsked, 1);
}

TEST_F(RunTest, CutsAtListedTimesAndAtTheTracksOfACueSheet) {
    // The entries sit before the first cut, just after the second cut and after the third track's
    // start.
    writeFile(input(), "[00:05.00]a\r\n[29:41.80]b\r\n[61:00.00]c\r\n");
    writeFile(work() / "album.cue",
              "\xEF\xBB\xBF"
              "FILE \"album.mp3\" MP3\r\n"
              "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
              "  TRACK 02 AUDIO\r\n    INDEX 00 29:40:00\r\n    INDEX 01 29:41:45\r\n"
              "  TRACK 03 AUDIO\r\n    INDEX 01 60:13:15\r\n");
    // 45 frames of 1/75 s are 0.6 s, 15 frames 0.2 s.
    for (const auto& cut : {std::vector<std::string>{"--at", "29:41.6,1:00:13.2"},
                            std::vector<std::string>{"--cue", (work() / "album.cue").string()}}) {
        // Both cut sources must give identical pieces; the trace names which of them failed.
        SCOPED_TRACE(cut.front());
        std::vector<std::string> args = {"-o", outArg(), "-p", "p"};
        args.insert(args.end(), cut.begin(), cut.end());
        args.push_back(input().string());
        ASSERT_EQ(runWith(args), ExitCode::Completed) << m_err.str();
        EXPECT_EQ(readFile(outFolder() / "p1.lrc"), "[00:05.00]a\r\n");
        // The second cut is at 29:41.6 (29:41 plus 45 frames), so b at 29:41.80 becomes 0.20 into
        // piece two.
        EXPECT_EQ(readFile(outFolder() / "p2.lrc"), "[00:00.20]b\r\n");
        // The third cut is at 60:13.2 (60:13 plus 15 frames); c at 61:00.00 lies 46.8 seconds
        // after it.
        EXPECT_EQ(readFile(outFolder() / "p3.lrc"), "[00:46.80]c\r\n");
        EXPECT_EQ(fileNames(outFolder()).size(), 3u);
    }
}

// Both inputs get the same options: verbose logging, carried lines, kept header, applied offset
// and UTF-16BE output.
TEST_F(RunTest, PassesThePlayerChoicesToEveryInput) {
    const std::string lyrics =
        "[ti:T]\r\n[offset:+500]\r\n[00:10.00]<00:10.00>a\r\n[02:00.60]<02:01.00>b\r\n";
    writeFile(input(), lyrics);
    writeFile(work() / "other.lrc", lyrics);
    ASSERT_EQ(
        runWith({"-o", outArg(), "-M", "2", "-v", "--carry-line", "--keep-header", "--apply-offset",
                 "--encoding", "utf-16be", input().string(), (work() / "other.lrc").string()}),
        ExitCode::Completed)
        << m_err.str();
    // +500 ms: b moves to 2:00.10 and stays in piece 1; its word timing is 2:00.50.
    const auto utf16be = [](std::string_view ascii) {
        // Builds the expected UTF-16BE bytes for ASCII text: the byte-order mark, then a zero byte
        // before each character.
        std::string out = "\xFE\xFF";
        for (const char c : ascii)
            out += std::string{'\0', c};
        return out;
    };
    for (const char* name : {"song", "other"}) {
        SCOPED_TRACE(name);
        // The offset tag is dropped while the ti header stays, and both the line time and the word
        // time move 0.5 s earlier.
        EXPECT_TRUE(sameBytes(readFile(outFolder() / (std::string(name) + "1.lrc")),
                              utf16be("[ti:T]\r\n[00:09.50]<00:09.50>a\r\n"
                                      "[02:00.10]<02:00.50>b\r\n")));
    }
    // Only piece one appears for each input, so no second piece is written.
    EXPECT_EQ(fileNames(outFolder()), (std::set<std::string>{"song1.lrc", "other1.lrc"}));
    // The verbose log counts three lines in the piece: the kept header and the two entries.
    EXPECT_NE(m_err.str().find("song1.lrc', 3 lines\n"), std::string::npos) << m_err.str();
}

TEST_F(RunTest, NamesTheLineThePiecesEncodingCannotHold) {
    writeFile(input(), "\xEF\xBB\xBF[00:01.00]ok\r\n[00:02.00]\xE2\x82\xAC \xF0\x9F\x98\x80\r\n");
    EXPECT_EQ(runWith({"-o", outArg(), "-p", "p", "--encoding", "gbk", input().string()}),
              ExitCode::JobFailed);
    // The cancelled or failed job message comes first, then a detail line naming the input, the
    // line and the code point.
    EXPECT_EQ(m_err.str(), std::string(messages::kJobFailed) + "\ntesmoro-split: '" +
                               input().string() +
                               "', line 2: the character U+1F600 has no form in the output "
                               "encoding\n");
    // A failed encoding leaves no partial piece in the output folder.
    EXPECT_EQ(fileNames(outFolder()), std::set<std::string>{});
}

TEST_F(RunTest, RefusesCueSheetsThatGiveNoCuts) {
    struct Case {
        const char* name;
        const char* sheet;
        const char* error;
    };
    // Each row holds the sheet text (null for no file) and the tail the error line must end with.
    const Case cases[] = {
        {"two files",
         "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
         "FILE \"b.wav\" WAVE\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n",
         "line 4: the sheet names more than one FILE"},
        {"one track", "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n",
         ": the sheet has fewer than two tracks"},
        {"a track without its start",
         "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n",
         "line 4: track without INDEX 01"},
        {"frames beyond 74",
         "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n"
         "  INDEX 01 01:00:75\n",
         "line 5: INDEX time '01:00:75' does not read as mm:ss:ff"},
        {"tracks out of order",
         "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n"
         "  INDEX 01 05:00:00\n TRACK 03 AUDIO\n  INDEX 01 04:00:00\n",
         "line 7: track 3 does not start after the track before it"},
        {"no sheet at all", nullptr, ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path sheet = work() / "bad.cue";
        // The sheet from the previous row is removed so the row without a sheet really finds no
        // file.
        fs::remove(sheet);
        if (c.sheet != nullptr)
            writeFile(sheet, c.sheet);
        // A bad sheet is a bad command line, refused before any input is split.
        EXPECT_EQ(runWith({"--cue", sheet.string(), "-o", outArg(), input().string()}),
                  ExitCode::BadCommandLine);
        const std::string expected = "tesmoro-split: --cue '" + sheet.string() + "'";
        // The message starts with the option and the sheet path, and its end carries the specific
        // reason.
        EXPECT_TRUE(m_err.str().starts_with(expected)) << m_err.str();
        EXPECT_TRUE(m_err.str().ends_with(std::string(c.error) + "\n")) << m_err.str();
        // Cue problems are found before any job starts, so the scratch folder is never asked for.
        EXPECT_EQ(m_scratchAsked, 0);
        EXPECT_EQ(fileNames(outFolder()), std::set<std::string>{});
    }
}

// Each input splits beside itself; one that fails or is refused does not stop the
// others, and the exit status is the worst of theirs.
TEST_F(RunTest, SplitsSeveralInputsInTurn) {
    fs::create_directory(work() / "b");
    writeFile(work() / "b" / "other.lrc", "[00:01.00]x\r\n");
    const std::string missing = (work() / "missing.lrc").string();
    const std::string notes = (work() / "notes.txt").string();

    // No -o or -p, so each input's pieces are named from the input and written beside it;
    // notes.txt is refused and missing.lrc fails, and the refusal ranks worse than the failure.
    EXPECT_EQ(runWith({"-M", "2", "-v", input().string(), missing,
                       (work() / "b" / "other.lrc").string(), notes}),
              ExitCode::SettingRefused);

    // With several inputs each report line is prefixed by its input's path; the missing and
    // refused inputs report nothing here.
    EXPECT_EQ(m_out.str(), input().string() + ": " + messages::kJobCompleted + "\n" +
                               (work() / "b" / "other.lrc").string() + ": " +
                               messages::kJobCompleted + "\n");
    EXPECT_EQ(fileNames(work()), (std::set<std::string>{"song.lrc", "song1.lrc", "song2.lrc"}));
    EXPECT_EQ(fileNames(work() / "b"), (std::set<std::string>{"other.lrc", "other1.lrc"}));
    const std::string err = m_err.str();
    // song1.lrc holds only entry a, so the log says "1 line" in the singular.
    EXPECT_NE(err.find("tesmoro-split: wrote '" + (work() / "song1.lrc").string() + "', 1 line\n"),
              std::string::npos)
        << err;
    // The failed input's detail follows its own failure message on standard error.
    EXPECT_NE(err.find(missing + ": " + messages::kJobFailed + "\ntesmoro-split: cannot open '" +
                       missing + "': No such file or directory\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(notes + ": " + messages::kBadInputFile + "\n"), std::string::npos) << err;

    // Without a refusal, a failure alone gives 1.
    EXPECT_EQ(runWith({"-M", "2", input().string(), missing}), ExitCode::JobFailed);
}

// SIGINT or SIGTERM in the middle of a split stops it as the window's stop does: the
// cancelled message and its detail, no piece and no scratch file left, the inputs after
// it not started, and the shell's status for the signal. The dispositions the run found
// are back afterwards.
TEST_F(RunTest, ASignalStopsTheSplitAndTheInputsAfterIt) {
    // Each row pairs a signal with the exit code expected for it.
    struct Case {
        const char* name;
        int signal;
        ExitCode code;
    };
    const Case cases[] = {
        {"Ctrl-C", SIGINT, ExitCode::Interrupted},
        {"SIGTERM", SIGTERM, ExitCode::Terminated},
    };
    fs::create_directory(work() / "b");
    const fs::path other = work() / "b" / "other.lrc";
    writeFile(other, "[00:01.00]x\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The signal arrives when the first input's job asks for scratch space, after it has read
        // its plan.
        m_signalAtScratch = c.signal;

        const ExitCode code =
            runWith({"-o", outArg(), "--at", "1:00", input().string(), other.string()});

        EXPECT_EQ(code, c.code);
        // The exit value is 128 plus the signal number, so 130 for SIGINT and 143 for SIGTERM.
        EXPECT_EQ(static_cast<int>(code), 128 + c.signal);
        EXPECT_EQ(m_out.str(), "");
        EXPECT_EQ(m_err.str(), input().string() + ": " + messages::kJobCancelled +
                                   "\ntesmoro-split: stopped after 0 finished pieces\n"
                                   "tesmoro-split: '" +
                                   other.string() + "' not split: the run was stopped\n");
        EXPECT_EQ(fileNames(outFolder()), std::set<std::string>{});
        EXPECT_EQ(fileNames(scratch()), std::set<std::string>{});
        // Nothing is written beside the second input, only its own file remains.
        EXPECT_EQ(fileNames(work() / "b"), std::set<std::string>{"other.lrc"});
        EXPECT_EQ(readFile(input()), kTwoEntries);
        // The run found the default disposition, so that is what must be in place after it
        // returns.
        EXPECT_EQ(dispositionOf(c.signal), SIG_DFL);
    }

    // The next run starts afresh: an earlier stop does not stop it.
    m_signalAtScratch = 0;
    // Same fixture, no signal: a completed split shows that no stop flag lingered from the runs
    // above.
    EXPECT_EQ(runWith({"-o", outArg(), "-M", "2", input().string()}), ExitCode::Completed);
    EXPECT_EQ(fileNames(outFolder()), (std::set<std::string>{"song1.lrc", "song2.lrc"}));
}

// A signal ignored when the run starts (nohup, a background job of a script) stays
// ignored, and the split goes on.
TEST_F(RunTest, AnIgnoredSignalDoesNotStopTheSplit) {
    // The run must find SIGINT ignored and leave it that way; raising it in the callback then has
    // no effect.
    ASSERT_NE(::signal(SIGINT, SIG_IGN), SIG_ERR);
    m_signalAtScratch = SIGINT;

    const ExitCode code = runWith({"-o", outArg(), "-M", "2", input().string()});

    // Checked before the default is put back on the next line, so the run's own restoring is what
    // is tested.
    EXPECT_EQ(dispositionOf(SIGINT), SIG_IGN);
    ::signal(SIGINT, SIG_DFL);
    EXPECT_EQ(code, ExitCode::Completed);
    EXPECT_EQ(m_out.str(), std::string(messages::kJobCompleted) + "\n");
    EXPECT_EQ(fileNames(outFolder()), (std::set<std::string>{"song1.lrc", "song2.lrc"}));
    EXPECT_EQ(fileNames(scratch()), std::set<std::string>{});
}

// No piece of one input may replace another input of the same run, even one whose
// name does not show it: "other.lrc" is another name of song2.lrc. (Named song2.lrc
// itself, the run is refused before it starts: see the hostile runs' tests.)
TEST_F(RunTest, NoPieceReplacesAnotherInput) {
    // This file is both a piece name the first input would produce and, through the hard link
    // below, the second input.
    writeFile(work() / "song2.lrc", "[00:01.00]second input\r\n");
    fs::create_hard_link(work() / "song2.lrc", work() / "other.lrc");
    // Splitting song.lrc into two pieces would create song2.lrc, the same file as other.lrc, so
    // that job fails.
    EXPECT_EQ(runWith({"-M", "2", input().string(), (work() / "other.lrc").string()}),
              ExitCode::JobFailed);
    // The second input's bytes are unchanged.
    EXPECT_EQ(readFile(work() / "song2.lrc"), "[00:01.00]second input\r\n");
    EXPECT_NE(m_err.str().find("cannot create '" + (work() / "song2.lrc").string() +
                               "': it is the input file"),
              std::string::npos)
        << m_err.str();
}

// One row: the options given, the folder where pieces must land and their names.
struct DerivedCase {
    const char* name;
    std::vector<std::string> options;
    // Holds "work" or "out", and picks which fixture folder is checked.
    const char* folder;  // "work" or "out"
    std::set<std::string> outputs;
};

TEST_F(RunTest, DerivesOnlyWhatIsNotGiven) {
    const DerivedCase cases[] = {
        {"both derived", {}, "work", {"song1.lrc", "song2.lrc"}},
        {"folder given, prefix derived", {"-o", "OUT"}, "out", {"song1.lrc", "song2.lrc"}},
        {"prefix given, folder derived", {"-p", "x"}, "work", {"x1.lrc", "x2.lrc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        for (const std::string& option : c.options) {
            // "OUT" in a row is replaced by the real output folder with its trailing separator.
            args.push_back(option == "OUT" ? outArg() : option);
        }
        args.insert(args.end(), {"-M", "2", input().string()});
        ASSERT_EQ(runWith(args), ExitCode::Completed) << m_err.str();

        // The input lives in work/, so song.lrc is removed from what is found there before
        // comparing.
        const fs::path folder = std::string(c.folder) == "work" ? work() : outFolder();
        std::set<std::string> found = fileNames(folder);
        found.erase("song.lrc");
        EXPECT_EQ(found, c.outputs);
        for (const std::string& name : c.outputs) {
            // Pieces are removed so the next row starts from empty folders.
            fs::remove(folder / name);
        }
    }
}

// One row: the -o value and the path, under the temporary folder, of the first piece expected.
struct FolderCase {
    const char* name;
    // The real folder path is put in place of "OUT" at run time, since it differs each run.
    std::string folder;  // -o; "OUT" stands for out/ without its trailing "/"
    std::string firstFile;
};

TEST_F(RunTest, OutputFolderWithoutSeparatorGetsOneOnlyWhenItIsAFolder) {
    // A symbolic link in work/ pointing at out/, for the row that names a link.
    fs::create_directory_symlink(outFolder(), work() / "link");
    const FolderCase cases[] = {
        {"an existing folder", "OUT", "out/p1.lrc"},
        {"an existing folder, with its separator", "OUT/", "out/p1.lrc"},
        {"a relative folder", "../out", "out/p1.lrc"},
        {"a symbolic link to a folder", "link", "out/p1.lrc"},
        {"no such folder: the start of every file name", "OUT/part-", "out/part-p1.lrc"},
        {"a file is no folder", "song.lrc", "work/song.lrcp1.lrc"},
    };
    // The current directory is moved to work/ so "../out", "link" and "song.lrc" resolve there; it
    // is put back at the end.
    const fs::path previous = fs::current_path();
    fs::current_path(work());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder =
            c.folder.starts_with("OUT") ? outFolder().string() + c.folder.substr(3) : c.folder;
        EXPECT_EQ(runWith({"-o", folder, "-p", "p", "-M", "2", input().string()}),
                  ExitCode::Completed)
            << m_err.str();
        // A value that is not an existing folder becomes the start of each file name, so
        // "song.lrc" gives work/song.lrcp1.lrc.
        EXPECT_TRUE(fs::is_regular_file(m_temp.path() / c.firstFile));
        for (const fs::path& where : {outFolder(), work()}) {
            // Every file except the input is removed from both folders so the next row checks only
            // its own pieces.
            for (const std::string& name : fileNames(where)) {
                if (name != "song.lrc")
                    fs::remove(where / name);
            }
        }
    }
    fs::current_path(previous);
}

// One refusal row; the args use "IN" and "OUT" as placeholders swapped in at run time.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;  // "IN" stands for the input file, "OUT" for out/
    const char* message;
    const char* detail;  // the second line, after "tesmoro-split: "
};

// The detail texts below must equal run()'s second line word for word.
constexpr const char* kNotLrc = "the input file's name must end in \"lrc\"";
constexpr const char* kNoPrefix = "the name prefix is empty";
constexpr const char* kNoFolder = "the output folder is empty";
constexpr const char* kNegative = "hours, minutes and seconds must not be below 0";
// Used for values that cannot be read as a finite length, such as 1e999 or 1e308 hours, whose
// minutes (times 60) exceed the largest double.
constexpr const char* kEndless = "the length is beyond every number that can be read";
constexpr const char* kFewMinutes =
    "without hours the minutes must be at least 2; seconds do not count";

// The last row shows that checks run in a fixed order and only the first failure is reported: the
// bad input name beats the empty folder, empty prefix and negative hours.
TEST_F(RunTest, RefusedSettingsReportTheCheckOnStandardErrorAndTouchNothing) {
    const RefusalCase cases[] = {
        {"input not named .lrc",
         {"-o", "OUT", "-p", "p", "/x/notes.txt"},
         messages::kBadInputFile,
         kNotLrc},
        {"empty input", {"-o", "OUT", "-p", "p", ""}, messages::kBadInputFile, kNotLrc},
        {"empty prefix given", {"-o", "OUT", "-p", "", "IN"}, messages::kBadPrefix, kNoPrefix},
        {"empty folder given", {"-o", "", "-p", "p", "IN"}, messages::kBadOutputFolder, kNoFolder},
        {"nothing derived from a name without a dot", {"/x/lrc"}, messages::kBadPrefix, kNoPrefix},
        {"nothing derived, prefix given",
         {"-p", "p", "/x/lrc"},
         messages::kBadOutputFolder,
         kNoFolder},
        {"an empty prefix derived from .lrc", {"/x/.lrc"}, messages::kBadPrefix, kNoPrefix},
        {"negative hours", {"-H", "-1", "IN"}, messages::kBadInterval, kNegative},
        {"negative seconds", {"-S", "-0.5", "IN"}, messages::kBadInterval, kNegative},
        {"infinite minutes", {"-M", "1e999", "IN"}, messages::kBadInterval, kEndless},
        {"hours whose minutes overflow", {"-H", "1e308", "IN"}, messages::kBadInterval, kEndless},
        {"under 2 minutes",
         {"-M", "1", "-S", "59", "IN"},
         messages::kIntervalTooShort,
         kFewMinutes},
        {"hours that read as 0",
         {"-H", "abc", "-M", "1.9", "IN"},
         messages::kIntervalTooShort,
         kFewMinutes},
        {"seconds do not count",
         {"-M", "0", "-S", "300", "IN"},
         messages::kIntervalTooShort,
         kFewMinutes},
        {"the first failing check speaks",
         {"-o", "", "-p", "", "-H", "-1", "/x/a.txt"},
         messages::kBadInputFile,
         kNotLrc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            // Swaps in the real input path for "IN" and the output folder for "OUT".
            args.push_back(arg == "IN" ? input().string() : arg == "OUT" ? outArg() : arg);
        }
        // Reset per row because runWith keeps the count across calls.
        m_scratchAsked = 0;
        EXPECT_EQ(runWith(args), ExitCode::SettingRefused);
        EXPECT_EQ(m_out.str(), "");
        EXPECT_EQ(m_err.str(),
                  std::string(c.message) + "\ntesmoro-split: " + std::string(c.detail) + "\n");
        EXPECT_EQ(m_scratchAsked, 0);
        EXPECT_EQ(fileNames(outFolder()), std::set<std::string>{});
        // Nothing new in work/ and the input unchanged: a refused run touches no file.
        EXPECT_EQ(fileNames(work()), std::set<std::string>{"song.lrc"});
        EXPECT_EQ(readFile(input()), kTwoEntries);
    }
}

// Opening the input fails before any scratch file is made.
TEST_F(RunTest, MissingInputFailsWithoutScratchFiles) {
    EXPECT_EQ(runWith({"-o", outArg(), "-p", "p", (work() / "missing.lrc").string()}),
              ExitCode::JobFailed);
    EXPECT_EQ(m_out.str(), "");
    EXPECT_EQ(m_err.str(), std::string(messages::kJobFailed) + "\ntesmoro-split: cannot open '" +
                               (work() / "missing.lrc").string() +
                               "': No such file or directory\n");
    EXPECT_EQ(fileNames(scratch()), std::set<std::string>{});
    EXPECT_EQ(fileNames(outFolder()), std::set<std::string>{});
}

TEST_F(RunTest, MissingOutputFolderFailsAndLeavesBothScratchFiles) {
    // The folder named by -o does not exist, so the first piece cannot be created.
    EXPECT_EQ(runWith({"-o", (outFolder() / "missing").string() + "/", "-p", "p", "-M", "2",
                       input().string()}),
              ExitCode::JobFailed);
    EXPECT_EQ(m_out.str(), "");
    EXPECT_EQ(m_err.str(), std::string(messages::kJobFailed) + "\ntesmoro-split: cannot create '" +
                               (outFolder() / "missing").string() +
                               "/p1.lrc': No such file or directory\n");
    // The failure comes while writing pieces, and the test expects both scratch files to remain in
    // scratch/.
    EXPECT_EQ(fileNames(scratch()), kBothScratchFiles);
}

TEST_F(RunTest, HelpAndVersionGoToStandardOutput) {
    EXPECT_EQ(runWith({"--help"}), ExitCode::Completed);
    // The text must equal helpText() exactly, so the help shown is the one the parser provides.
    EXPECT_EQ(m_out.str(), helpText());
    EXPECT_EQ(m_err.str(), "");

    EXPECT_EQ(runWith({"--version"}), ExitCode::Completed);
    // The version string comes from the configured build macro, joined with the literals at
    // compile time.
    EXPECT_EQ(m_out.str(), "tesmoro-split " TESMORO_VERSION "\n");
    EXPECT_EQ(m_err.str(), "");
    // Neither request starts a job.
    EXPECT_EQ(m_scratchAsked, 0);
}

TEST_F(RunTest, BadCommandLinesExplainOnStandardError) {
    // An empty line, an unknown short option, two inputs with -p, -M with no value, and an unknown
    // long option.
    const std::vector<std::string> cases[] = {
        {}, {"-x", "a.lrc"}, {"-p", "p", "a.lrc", "b.lrc"}, {"a.lrc", "-M"}, {"--frobnicate"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(runWith(args), ExitCode::BadCommandLine);
        EXPECT_EQ(m_out.str(), "");
        // The first line reuses parseArgs' own error text, so this test checks only the wrapping:
        // program name, usage line and the hint.
        const std::string expected = "tesmoro-split: " + parseArgs(args).error + "\n" +
                                     std::string(usageLine()) + "\n" +
                                     "Try 'tesmoro-split --help' for more information.\n";
        EXPECT_EQ(m_err.str(), expected);
    }
    EXPECT_EQ(m_scratchAsked, 0);
}

// --help or --version with an attached value is an error even after an input, not a request for
// help.
TEST_F(RunTest, HelpOrVersionWithAValueIsABadCommandLine) {
    const std::string usage =
        std::string(usageLine()) + "\n" + "Try 'tesmoro-split --help' for more information.\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--help=x"}, "tesmoro-split: option '--help' takes no value\n" + usage},
        {{"--version=x"}, "tesmoro-split: option '--version' takes no value\n" + usage},
        {{"a.lrc", "--help=1"}, "tesmoro-split: option '--help' takes no value\n" + usage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(runWith(c.args), ExitCode::BadCommandLine);
        EXPECT_EQ(m_out.str(), "");
        EXPECT_EQ(m_err.str(), c.err);
    }
    EXPECT_EQ(m_scratchAsked, 0);
}

TEST_F(RunTest, UnwritableStandardOutputIsAFailure) {
    // A stream with badbit set fails every write, which is what run() must notice.
    m_out.setstate(std::ios::badbit);
    // --version never asks for scratch space, so the callback returns an empty path.
    EXPECT_EQ(run(
                  {"--version"}, [] { return fs::path(); }, m_out, m_err),
              ExitCode::JobFailed);
    EXPECT_EQ(m_err.str(), "tesmoro-split: cannot write to standard output\n");

    // The split itself is done and its files stay; only the report is missing.
    std::ostringstream out;
    std::ostringstream err;
    out.setstate(std::ios::badbit);
    // Only standard output is broken here; the split writes its pieces first and then fails to
    // report.
    EXPECT_EQ(run(
                  {"-o", outArg(), "-p", "p", "-M", "2", input().string()},
                  [this] { return scratch(); }, out, err),
              ExitCode::JobFailed);
    EXPECT_EQ(err.str(), "tesmoro-split: cannot write to standard output\n");
    // The pieces from the split are still in place even though the run returns JobFailed.
    EXPECT_EQ(fileNames(outFolder()), (std::set<std::string>{"p1.lrc", "p2.lrc"}));
}

}  // namespace
}  // namespace tesmoro::cli
