// The real tesmoro-split given an input it cannot read: the job fails before any
// scratch file exists, writes nothing, and leaves whatever stands at the input path.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/faults/fault_support.h"

namespace tesmoro::faults {
namespace {

namespace fs = std::filesystem;

using InputFaults = ProgramFolder;

struct UnreadableCase {
    const char* name;
    std::function<void(const fs::path& work)> prepare;
    const char* input;  // as given on the command line, relative to work/
};

TEST_F(InputFaults, InputThatCannotBeReadFailsBeforeAnyScratchFile) {
    const UnreadableCase cases[] = {
        {"missing file", [](const fs::path&) {}, "song.lrc"},
        {"folder named like a lyrics file",
         [](const fs::path& work) { fs::create_directory(work / "song.lrc"); }, "song.lrc"},
        {"folder named like a lyrics file, with a lyrics file inside",
         [](const fs::path& work) {
             fs::create_directory(work / "song.lrc");
             tesmoro::testing::writeFile(work / "song.lrc" / "song.lrc", kLyrics);
         },
         "song.lrc"},
        // Opening a FIFO for reading would wait for a writer that never comes.
        {"FIFO named like a lyrics file",
         [](const fs::path& work) { ASSERT_EQ(::mkfifo((work / "song.lrc").c_str(), 0600), 0); },
         "song.lrc"},
        {"symbolic link to a folder",
         [](const fs::path& work) {
             fs::create_directory(work / "album");
             fs::create_directory_symlink(work / "album", work / "song.lrc");
         },
         "song.lrc"},
        {"dangling symbolic link",
         [](const fs::path& work) { fs::create_symlink(work / "gone.lrc", work / "song.lrc"); },
         "song.lrc"},
        {"path that goes through a regular file",
         [](const fs::path& work) { tesmoro::testing::writeFile(work / "song.lrc", kLyrics); },
         "song.lrc/inner.lrc"},
        // Opening succeeds, reading fails (EIO): the program's own memory at address 0.
        {"file whose reading fails",
         [](const fs::path& work) { fs::create_symlink("/proc/self/mem", work / "song.lrc"); },
         "song.lrc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        c.prepare(work());
        const std::set<std::string> before = entryNames(work());

        const ProcessResult result = split({"-o", outArg(), "-p", "p", "-M", "2", c.input});

        expectJobFailed(result);
        EXPECT_EQ(scratchNames(), kNoNames);
        EXPECT_EQ(outputNames(), kNoNames);
        EXPECT_EQ(entryNames(work()), before);
    }
    // The regular file that the path went through is untouched.
    clearFolders();
    placeInput(kLyrics);
    expectJobFailed(split({"-o", outArg(), "-p", "p", "song.lrc/inner.lrc"}));
    expectInputUnchanged();
}

struct DetailCase {
    const char* name;
    std::function<void(const fs::path& work)> prepare;
    std::string detail;  // the second line on standard error, after "tesmoro-split: "
    bool scratchFiles;   // the failure comes after the scratch files were made
};

// Every input fault says what went wrong and where: the input path as given, the
// system's reason for a file operation, the input line for what a line holds.
TEST_F(InputFaults, EachInputFaultNamesThePathAndTheLine) {
    const auto input = [](std::string bytes) {
        return [bytes](const fs::path& work) {
            tesmoro::testing::writeFile(work / "song.lrc", bytes);
        };
    };
    const DetailCase cases[] = {
        {"missing", [](const fs::path&) {}, "cannot open 'song.lrc': No such file or directory",
         false},
        {"folder", [](const fs::path& work) { fs::create_directory(work / "song.lrc"); },
         "cannot read 'song.lrc': not a regular file", false},
        {"FIFO", [](const fs::path& work) { ::mkfifo((work / "song.lrc").c_str(), 0600); },
         "cannot read 'song.lrc': not a regular file", false},
        {"reading fails",
         [](const fs::path& work) { fs::create_symlink("/proc/self/mem", work / "song.lrc"); },
         "cannot read 'song.lrc': Input/output error", false},
        {"lone bracket", input("[ti:x]\r\n[\r\n"), "'song.lrc', line 2: the line is only \"[\"",
         true},
        {"no text start", input("[00:01.00][\r\n"),
         "'song.lrc', line 1: a tag line with no lyric text start", true},
        {"seconds not a number", input("[00:01.00]a\n\n[00:ru.00]b\n"),
         "'song.lrc', line 3: the seconds \"ru\" of a tag is not a number", true},
        {"minutes beyond 16 bits", input("[1e5:00.00]b\r\n"),
         "'song.lrc', line 1: the minutes \"1e5\" of a tag are beyond -32768 to 32767", true},
        {"ill-formed UTF-16", input(std::string("\xFF\xFE[\0\x30\0]\0\r\0\n\0\x3C\xD8", 14)),
         "'song.lrc', line 2: ill-formed UTF-16", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        c.prepare(work());

        const ProcessResult result = split({"-o", outArg(), "-p", "p", "-M", "2", "song.lrc"});

        expectJobFailed(result, c.detail);
        EXPECT_EQ(scratchNames(), c.scratchFiles ? kBothScratchFiles : kNoNames);
        EXPECT_EQ(outputNames(), kNoNames);
    }
}

struct PermissionCase {
    const char* name;
    fs::perms fileMode;
    fs::perms folderMode;  // of the folder that holds the input
    bool completes;
};

// Permission bits stop nobody when the tests run as root, so the program then runs as
// the unprivileged user "nobody" (65534); otherwise it runs as the current user, whom
// the bits stop already. Either way the input belongs to someone else's rules.
TEST_F(InputFaults, InputThatTheUserMayNotReadFailsBeforeAnyScratchFile) {
    const bool root = ::geteuid() == 0;
    constexpr fs::perms kOpen = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;
    const PermissionCase cases[] = {
        {"readable by everyone (the setup itself works)",
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
             fs::perms::others_read,
         kOpen, true},
        {"write permission only", fs::perms::owner_write, kOpen, false},
        {"no permission at all", fs::perms::none, kOpen, false},
        {"readable file in a folder that may not be searched",
         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
         fs::perms::owner_read | fs::perms::owner_write, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        // The program may write its scratch files beside itself and its outputs.
        fs::permissions(bin(), fs::perms::all);
        fs::permissions(out(), fs::perms::all);
        const fs::path locked = work() / "locked";
        fs::create_directory(locked);
        placeInputAt(locked / "song.lrc", kLyrics);
        fs::permissions(m_inputPath, c.fileMode);
        fs::permissions(locked, c.folderMode);

        const std::vector<std::string> args = {"-o", outArg(),         "-p", "p", "-M",
                                               "2",  "locked/song.lrc"};
        const ProcessResult result = root ? splitAs(kNobody, args) : split(args);
        if (result.exitCode == kCouldNotSwitchUser)
            GTEST_SKIP() << "cannot run the program as an unprivileged user";

        fs::permissions(locked, fs::perms::owner_all);
        fs::permissions(m_inputPath, fs::perms::owner_read | fs::perms::owner_write);
        if (c.completes) {
            expectJobCompleted(result);
            EXPECT_EQ(outputNames(), (std::set<std::string>{"p1.lrc", "p2.lrc", "p3.lrc"}));
        } else {
            expectJobFailed(result);
            EXPECT_EQ(outputNames(), kNoNames);
        }
        EXPECT_EQ(scratchNames(), kNoNames);
        expectInputUnchanged();
    }
}

}  // namespace
}  // namespace tesmoro::faults
