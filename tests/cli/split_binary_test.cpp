// End-to-end tests of the real tesmoro-split program. Each test copies the program into
// its own temporary folder, so its scratch files land there and tests can run in
// parallel without meeting each other's lrccon.tmp.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "tesmoro_config.h"
#include "tests/cli/cli_data.h"
#include "tests/support/byte_files.h"
#include "tests/support/child_process.h"
#include "tests/support/program_folder.h"
#include "tests/support/same_bytes.h"

namespace tesmoro::cli {
namespace {

namespace fs = std::filesystem;
using testing::cliData;
using testing::expectSameFiles;
using testing::fileNames;
using testing::kBothScratchFiles;
using testing::kNoNames;
using testing::ProcessResult;
using testing::readFile;
using testing::runProgram;
using testing::sameBytes;

// Appends the newline the program prints after a message, so a whole printed line can be compared
// with one of the messages constants.
std::string line(const std::string& message) {
    return std::string(message) + "\n";
}

using SplitBinary = testing::ProgramFolder;

// One run of the program: a fixture file to split, the folder holding the exact files it must
// write, and the options added after the fixed "-o OUT -p song".
struct SplitCase {
    const char* name;
    const char* input;     // under tests/data
    const char* expected;  // folder under tests/data
    std::vector<std::string> options;
};

// Every case reuses one work folder and one output folder, so each pass first replaces the input
// and empties the output; a leftover file from an earlier case would show up as an extra file in
// the comparison.
TEST_F(SplitBinary, WritesTheExpectedSegmentFiles) {
    const SplitCase cases[] = {
        {"GBK text with CR LF line ends",
         "cli/gbk-crlf/input.lrc",
         "cli/gbk-crlf/expected",
         {"-M", "2"}},
        {"LF-only line ends give the same files",
         "cli/lf-only/input.lrc",
         "cli/gbk-crlf/expected",
         {"-M", "2"}},
        {"UTF-8 with byte-order mark marks every output, the empty one too",
         "cli/utf8-bom/input.lrc",
         "cli/utf8-bom/expected",
         {"--minutes=2"}},
        {"the shipped sample with the default length",
         "sample/sample.lrc",
         "cli/sample/expected",
         {"-p", "sample"}},
        {"the shipped sample with its headers and the line across each cut",
         "sample/sample.lrc",
         "cli/sample-player/expected",
         {"-p", "sample", "--carry-line", "--keep-header"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path fixture = fs::path(TESMORO_TEST_DATA_DIR) / c.input;
        const fs::path input = work() / "song.lrc";
        // copy_file with default options fails when the target exists, so the previous case's copy
        // must go first.
        fs::remove(input);
        fs::copy_file(fixture, input);
        // Emptied so that the files compared are exactly what this case wrote.
        for (const std::string& name : fileNames(out())) {
            fs::remove(out() / name);
        }

        // The case options come after "-p song", so a case's own "-p sample" appears later on the
        // command line; its expected folder shows which prefix the files carry.
        std::vector<std::string> args = {"-o", outArg(), "-p", "song"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(input.string());
        const ProcessResult result = split(args);

        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, line(messages::kJobCompleted));
        EXPECT_EQ(result.err, "");
        // Byte-exact comparison of every written file, with no extra and no missing file.
        expectSameFiles(out(), fs::path(TESMORO_TEST_DATA_DIR) / c.expected);
        EXPECT_EQ(scratchNames(), kNoNames);
        // Splitting must only read the input: its bytes still equal the fixture's.
        EXPECT_TRUE(sameBytes(readFile(input), readFile(fixture))) << "input altered";
    }
}

// All three spellings name the same file, and with neither -o nor -p the expected song1 to song4
// must appear beside it, so both the folder and the prefix come from the input path.
TEST_F(SplitBinary, DerivesFolderAndPrefixFromARelativeInput) {
    const std::vector<std::string> spellings = {"song.lrc", "./song.lrc", "sub/../song.lrc"};
    fs::create_directory(work() / "sub");
    const fs::path input = copyInput(cliData("gbk-crlf/input.lrc"));
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        const ProcessResult result = split({"-M", "2", spelling});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, line(messages::kJobCompleted));
        // The input itself sits in the same folder and is left out of the comparison.
        expectSameFiles(work(), cliData("gbk-crlf/expected"), {"song.lrc"});
        EXPECT_TRUE(sameBytes(readFile(input), readFile(cliData("gbk-crlf/input.lrc"))));
        // Removed after each spelling so the next spelling starts from a folder holding only
        // song.lrc.
        for (const char* name : {"song1.lrc", "song2.lrc", "song3.lrc", "song4.lrc"}) {
            fs::remove(work() / name);
        }
    }
}

TEST_F(SplitBinary, DerivesTheFolderThatTheFileSystemFindsThroughALink) {
    // lnk points into deep/dir, so lnk/../song.lrc is deep/song.lrc, not work/song.lrc.
    fs::create_directories(work() / "deep" / "dir");
    fs::create_directory_symlink(work() / "deep" / "dir", work() / "lnk");
    copyInput(cliData("gbk-crlf/input.lrc"), "deep/song.lrc");
    const ProcessResult result = split({"-M", "2", "lnk/../song.lrc"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    expectSameFiles(work() / "deep", cliData("gbk-crlf/expected"), {"song.lrc"});
    // No output is written into the work folder itself, which holds only the deep folder and the
    // link.
    EXPECT_EQ(fileNames(work()), kNoNames);
}

// "-o out" has no trailing separator and must still be read as the folder out, not as a prefix
// inside the work folder.
TEST_F(SplitBinary, OutputFolderWithoutItsSeparator) {
    copyInput(cliData("gbk-crlf/input.lrc"));
    fs::create_directory(work() / "out");
    const ProcessResult result = split({"-o", "out", "-M", "2", "song.lrc"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    expectSameFiles(work() / "out", cliData("gbk-crlf/expected"));
}

TEST_F(SplitBinary, InputStartingWithADashAfterDoubleDash) {
    copyInput(cliData("gbk-crlf/input.lrc"), "-song.lrc");
    // "--" ends the options, so the following name is the input, not an option.
    const ProcessResult result = split({"-M", "2", "--", "-song.lrc"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fileNames(work()), (std::set<std::string>{"-song.lrc", "-song1.lrc", "-song2.lrc",
                                                        "-song3.lrc", "-song4.lrc"}));
}

TEST_F(SplitBinary, KeepsFileNameBytesThatAreNotUtf8) {
    // A name written in GBK ("歌词"), as files copied from the systems our users come
    // from often are: the derived prefix keeps its bytes unchanged.
    const std::string name = "\xB8\xE8\xB4\xCA";
    copyInput(cliData("gbk-crlf/input.lrc"), name + ".lrc");
    const ProcessResult result = split({"-M", "2", name + ".lrc"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The input plus the four segments, each named as the raw name bytes followed by a digit.
    EXPECT_EQ(fileNames(work()).size(), 5u);
    for (const char* n : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(
            sameBytes(readFile(work() / (name + n + ".lrc")),
                      readFile(cliData(std::string("gbk-crlf/expected/song") + n + ".lrc"))));
    }
}

// A setting the program must refuse before it touches any file, with the message expected on the
// first line of standard error.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;  // "IN" is the input file, "OUT" the output folder
    const char* message;
};

// Refused settings must exit with 2, print nothing on standard output, and leave the output
// folder, the work folder and the scratch files as they were.
TEST_F(SplitBinary, RefusedSettingsExitWithTwoAndCreateNothing) {
    const RefusalCase cases[] = {
        {"input not named .lrc", {"-o", "OUT", "-p", "p", "song.txt"}, messages::kBadInputFile},
        {"empty prefix", {"-o", "OUT", "-p", "", "IN"}, messages::kBadPrefix},
        {"prefix not derivable", {"-o", "OUT", "lrc"}, messages::kBadPrefix},
        {"empty output folder", {"-o", "", "-p", "p", "IN"}, messages::kBadOutputFolder},
        {"negative hours", {"-H", "-1", "IN"}, messages::kBadInterval},
        {"infinite seconds", {"-S", "1e999", "IN"}, messages::kBadInterval},
        {"too short", {"-M", "1", "-S", "59", "IN"}, messages::kIntervalTooShort},
        {"hours abc read as 0", {"-H", "abc", "-M", "1", "IN"}, messages::kIntervalTooShort},
    };
    const fs::path input = copyInput(cliData("gbk-crlf/input.lrc"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            // Swaps the placeholders for the real input path and output folder, so the table stays
            // readable.
            args.push_back(arg == "IN" ? input.string() : arg == "OUT" ? outArg() : arg);
        }
        const ProcessResult result = split(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        // The message, then one line that says why.
        EXPECT_TRUE(result.err.starts_with(line(c.message) + "tesmoro-split: ")) << result.err;
        // Exactly two lines: the message and one reason line, with nothing more after them.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2);
        EXPECT_EQ(fileNames(out()), kNoNames);
        EXPECT_EQ(fileNames(work()), std::set<std::string>{"song.lrc"});
        EXPECT_EQ(scratchNames(), kNoNames);
    }
    EXPECT_TRUE(sameBytes(readFile(input), readFile(cliData("gbk-crlf/input.lrc"))));
}

// A job that starts and then fails exits with 1, unlike refused settings (2) and bad command lines
// (64).
TEST_F(SplitBinary, MissingInputFailsAndLeavesNoScratchFile) {
    const ProcessResult result = split({"-o", outArg(), "-p", "p", "missing.lrc"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // The reason quotes the input as given on the command line, followed by the system's error
    // text.
    EXPECT_EQ(result.err, line(messages::kJobFailed) +
                              line("tesmoro-split: cannot open 'missing.lrc': No such file or "
                                   "directory"));
    EXPECT_EQ(scratchNames(), kNoNames);
    EXPECT_EQ(fileNames(out()), kNoNames);
}

// Here the job fails only when writing the first segment; unlike a missing input, both scratch
// files are expected to remain afterwards.
TEST_F(SplitBinary, MissingOutputFolderFailsAndLeavesBothScratchFiles) {
    const fs::path input = copyInput(cliData("gbk-crlf/input.lrc"));
    const ProcessResult result =
        split({"-o", outArg() + "missing/", "-p", "p", "-M", "2", input.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              line(messages::kJobFailed) + line("tesmoro-split: cannot create '" + outArg() +
                                                "missing/p1.lrc': No such "
                                                "file or directory"));
    EXPECT_EQ(scratchNames(), kBothScratchFiles);
    // The program must not create the missing folder to get around the failure.
    EXPECT_FALSE(fs::exists(out() / "missing"));
}

TEST_F(SplitBinary, NeverWritesOverTheInput) {
    // The first output file would be the input itself, reached through another spelling.
    const fs::path input = copyInput(cliData("gbk-crlf/input.lrc"), "song1.lrc");
    fs::create_directory(work() / "sub");
    const ProcessResult result = split(
        {"-o", (work() / "sub" / "..").string() + "/", "-p", "song", "-M", "2", "./song1.lrc"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, line(messages::kJobFailed) + line("tesmoro-split: cannot create '" +
                                                            (work() / "sub" / "..").string() +
                                                            "/song1.lrc': it is the input file"));
    EXPECT_TRUE(sameBytes(readFile(input), readFile(cliData("gbk-crlf/input.lrc"))));
    // Nothing else is written: the job stops at the first output rather than skipping it.
    EXPECT_EQ(fileNames(work()), std::set<std::string>{"song1.lrc"});
}

// Without the audio module (no package installed, none beside the program) the audio
// options fail with the package's name, and leave nothing behind.
TEST_F(SplitBinary, AudioOptionsNameThePackageWithoutTheModule) {
    const fs::path installed = fs::path(TESMORO_AUDIO_MODULE_DIR) / "tesmoro-audio.so";
    // The expected error names this path as missing, so the test cannot run where the package is
    // present.
    if (fs::exists(installed))
        GTEST_SKIP() << "the audio package is installed at " << installed;
    const fs::path input = copyInput(cliData("gbk-crlf/input.lrc"));
    // Both ways of naming audio, separate pieces or one chaptered file, must fail in the same way.
    const std::vector<std::string> options[] = {
        {"--piece", "a.mp3", "--piece", "b.mp3"},
        {"--chapters", "book.m4b"},
    };
    for (const auto& option : options) {
        SCOPED_TRACE(option.front());
        std::vector<std::string> args = {"-o", outArg(), "-p", "p"};
        args.insert(args.end(), option.begin(), option.end());
        args.push_back(input.string());
        const ProcessResult result = split(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        // The reason includes the loader's own text for the missing shared object.
        EXPECT_EQ(result.err, line(messages::kNeedAudioModule) +
                                  line("tesmoro-split: audio needs the package tesmoro-audio: " +
                                       installed.string() +
                                       ": cannot open shared object file: No such file or "
                                       "directory"));
        EXPECT_EQ(scratchNames(), kNoNames);
        EXPECT_EQ(fileNames(out()), kNoNames);
    }
}

struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
};

// A command line that cannot be parsed exits with 64; standard error starts with the program's
// name and contains the usage text.
TEST_F(SplitBinary, BadCommandLinesExitWith64AndShowTheUsage) {
    const CommandLineCase cases[] = {
        {"no INPUT", {}},
        {"a prefix for two INPUTs", {"-p", "p", "a.lrc", "b.lrc"}},
        {"a length with --at", {"-M", "5", "--at", "30:00", "a.lrc"}},
        {"unknown option", {"-x", "a.lrc"}},
        {"unknown long option", {"--bogus", "a.lrc"}},
        {"missing value", {"a.lrc", "-o"}},
        {"help with a value", {"--help=x"}},
        {"version with a value", {"--version=x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult result = split(c.args);
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_EQ(result.out, "");
        // rfind with position 0 can only match at the start, so this checks a prefix.
        EXPECT_EQ(result.err.rfind("tesmoro-split: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("\nUsage: tesmoro-split [-o FOLDER]"), std::string::npos)
            << result.err;
        EXPECT_EQ(scratchNames(), kNoNames);
    }
}

TEST_F(SplitBinary, HelpAndVersion) {
    const ProcessResult help = split({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: tesmoro-split ", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    const ProcessResult version = split({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version line is built from the configured version string.
    EXPECT_EQ(version.out, "tesmoro-split " TESMORO_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST_F(SplitBinary, FullStandardOutputIsAFailure) {
    const ProcessResult result =
        runProgram({program(), {"--version"}, work(), capture(), std::nullopt, "/dev/full"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "tesmoro-split: cannot write to standard output\n");
}

}  // namespace
}  // namespace tesmoro::cli
