/*
 * Tests for where scratch files go and for the pair of scratch files a split writes. The
 * ScratchLocation tests call chooseScratchDirectory with an injected writability check and a
 * ScratchEnvironment of an XDG cache value and a home, then check the folder chosen and its mode;
 * executableDirectory is fed link paths that stand where /proc/self/exe would be. ScratchFilesTest
 * builds ScratchFiles in a temporary folder and follows its call order: construct, write records,
 * finishWriting or recordsForReading, then remove. It also checks what is left when remove is
 * skipped, what the constructor refuses, and how a second instance waits for the first.
 */
#include "engine/scratch_files.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/byte_files.h"
#include "tests/support/file_locks.h"
#include "tests/support/socket_file.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using testing::makeSocket;
using testing::readFile;
using testing::someoneWaitsFor;
using testing::TempFolder;
using testing::writeFile;

// Injected writability checks, so a test decides whether the program folder counts as writable
// without changing real permissions.
const auto kMayWrite = [](const fs::path&) { return true; };
const auto kMayNotWrite = [](const fs::path&) { return false; };

// Masking with perms::all keeps only the nine read, write and execute bits, so the result can be
// compared directly with owner_all.
fs::perms modeOf(const fs::path& folder) {
    return fs::status(folder).permissions() & fs::perms::all;
}

// The home is given but never used here: with a writable program folder no .cache folder is made
// under it.
TEST(ScratchLocation, UsesTheProgramFolderWhenWritable) {
    TempFolder home;
    EXPECT_EQ(chooseScratchDirectory("/opt/tesmoro", kMayWrite, {"", home.path().string()}),
              "/opt/tesmoro");
    EXPECT_FALSE(fs::exists(home / ".cache"));
}

// Each case runs with an unwritable program folder, so the choice falls to a cache folder under a
// fresh home.
TEST(ScratchLocation, UsesAPrivateCacheFolderOtherwise) {
    struct Case {
        const char* name;
        bool setXdg;
        std::string xdgRelative;  // relative XDG values are ignored
        fs::path expectedUnderHome;
        fs::path madeUnderHome;  // the cache folder the program has to make
    };
    // Only an absolute XDG value is used: home/xdg gives home/xdg/tesmoro, while an unset value
    // and the value "relative" both give home/.cache/tesmoro.
    const Case cases[] = {
        {"xdg cache home", true, "", "xdg/tesmoro", "xdg"},
        {"default cache", false, "", ".cache/tesmoro", ".cache"},
        {"relative xdg value ignored", false, "relative", ".cache/tesmoro", ".cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        // The first field is the XDG cache value and the second the home; the third case passes
        // "relative" as the XDG value.
        ScratchEnvironment environment{c.setXdg ? (home / "xdg").string() : c.xdgRelative,
                                       home.path().string()};
        const auto folder = chooseScratchDirectory("/usr/bin", kMayNotWrite, environment);
        EXPECT_EQ(folder, home.path() / c.expectedUnderHome);
        ASSERT_TRUE(fs::is_directory(folder));
        // Private whatever the umask: nobody else may look at the lyrics.
        EXPECT_EQ(modeOf(folder), fs::perms::owner_all);
        // The cache folder the code had to make is also mode 0700, not only the tesmoro folder
        // inside it.
        EXPECT_EQ(modeOf(home.path() / c.madeUnderHome), fs::perms::owner_all);
        // A second split finds the folder in place.
        EXPECT_EQ(chooseScratchDirectory("/usr/bin", kMayNotWrite, environment), folder);
    }
}

// A cache folder that already exists with mode 0755 keeps that mode; only the tesmoro folder made
// inside it becomes 0700.
TEST(ScratchLocation, LeavesTheModeOfAnExistingCacheFolder) {
    TempFolder home;
    fs::create_directory(home / ".cache");
    fs::permissions(home / ".cache", fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
    const auto folder =
        chooseScratchDirectory("/usr/bin", kMayNotWrite, {"", home.path().string()});
    EXPECT_EQ(folder, home.path() / ".cache" / "tesmoro");
    EXPECT_EQ(modeOf(folder), fs::perms::owner_all);
    EXPECT_EQ(modeOf(home / ".cache"), fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
}

// With an empty home there is no cache folder to use, so the unwritable program folder is returned
// anyway.
TEST(ScratchLocation, FallsBackToTheProgramFolderWithoutAHome) {
    EXPECT_EQ(chooseScratchDirectory("/usr/bin", kMayNotWrite, {"", ""}), "/usr/bin");
}

// Runs against the real test binary: its folder must hold tesmoro_engine_tests and pass
// mayWriteTo, while a path that does not exist fails it.
TEST(ScratchLocation, TellsWhereTheExecutableIs) {
    const auto folder = executableDirectory();
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(fs::exists(*folder / "tesmoro_engine_tests"));
    EXPECT_TRUE(mayWriteTo(*folder));
    EXPECT_FALSE(mayWriteTo(*folder / "no such folder"));
}

// Without /proc the system cannot say where the program lives. The scratch files then
// go to the user's cache folder, and never to the current folder, which is the one a
// guess from the command's name would give.
TEST(ScratchLocation, UsesTheCacheFolderWhenTheProgramFolderIsUnknown) {
    TempFolder folder;
    fs::create_symlink("/opt/tesmoro/tesmoro-split", folder / "exe");
    fs::create_symlink("tesmoro-split", folder / "relative exe");
    // An absolute link target gives the folder above it; a relative target or a missing link gives
    // no folder at all.
    EXPECT_EQ(executableDirectory(folder / "exe"), fs::path("/opt/tesmoro"));
    EXPECT_EQ(executableDirectory(folder / "relative exe"), std::nullopt);
    EXPECT_EQ(executableDirectory(folder / "no proc" / "self" / "exe"), std::nullopt);

    // Every folder would do, the current one too: none is asked about.
    std::vector<fs::path> asked;
    // Collects every folder passed to the check; the list still being empty at the end shows that
    // an unknown program folder is never tested for writability.
    const auto mayWriteAll = [&asked](const fs::path& at) {
        asked.push_back(at);
        return true;
    };
    const fs::path home = folder / "home";
    fs::create_directory(home);
    const auto chosen = chooseScratchDirectory(
        executableDirectory(folder / "no proc" / "self" / "exe"), mayWriteAll, {"", home.string()});
    EXPECT_EQ(chosen, home / ".cache" / "tesmoro");
    EXPECT_TRUE(fs::is_directory(chosen));
    EXPECT_TRUE(asked.empty());
}

TEST(ScratchLocation, NeverFallsBackToTheCurrentFolder) {
    struct Case {
        const char* name;
        std::optional<fs::path> program;
        std::string home;  // under the temporary folder when it starts with "~/"
        fs::path expected;
    };
    // The file "file" stands in the home's place, so the cache folder under it cannot be made;
    // that path is returned all the same. An unknown program folder with an empty or relative home
    // gives "/nonexistent", and a known program folder is returned as it is.
    const Case cases[] = {
        // The cache folder cannot be made (the home is a file): named all the same, so
        // the split fails there in the ordinary way.
        {"unknown program folder, no cache folder", std::nullopt, "~/file",
         "~/file/.cache/tesmoro"},
        {"unwritable program folder, no cache folder", "/usr/bin", "~/file", "/usr/bin"},
        {"unknown program folder, no home", std::nullopt, "", "/nonexistent"},
        {"unknown program folder, a relative home", std::nullopt, "home", "/nonexistent"},
        {"unwritable program folder, a relative home", "/usr/bin", "home", "/usr/bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeFile(folder / "file", "not a folder");
        const auto underTemp = [&folder](const std::string& text) {
            return text.starts_with("~/") ? (folder.path() / text.substr(2)).string() : text;
        };
        const fs::path chosen =
            chooseScratchDirectory(c.program, kMayNotWrite, {"", underTemp(c.home)});
        EXPECT_EQ(chosen, fs::path(underTemp(c.expected.string())));
        // Every choice is absolute, and no relative "home" folder appears in the current folder.
        EXPECT_TRUE(chosen.is_absolute());
        EXPECT_FALSE(fs::exists("home"));
    }
}

// With HOME unset, fromProcess must find the home in the password database by the user id; HOME is
// put back before the checks only when it was set to begin with.
TEST(ScratchLocation, FindsTheHomeWithoutItsVariable) {
    const char* saved = std::getenv("HOME");
    const std::string home = saved == nullptr ? "" : saved;
    ::unsetenv("HOME");
    const std::string found = ScratchEnvironment::fromProcess().home;
    if (saved != nullptr)
        ::setenv("HOME", home.c_str(), 1);
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(found, entry->pw_dir);
}

// The folder and the name are joined by exactly one slash; "/" already ends in one, so
// "/lrccon2.tmp" comes out.
TEST(ScratchPath, AddsOneSeparatorUnlessTheFolderEndsInOne) {
    EXPECT_EQ(scratchPath("/opt/tesmoro", "lrccon.tmp"), "/opt/tesmoro/lrccon.tmp");
    EXPECT_EQ(scratchPath("/opt/tesmoro/", "lrccon.tmp"), "/opt/tesmoro/lrccon.tmp");
    EXPECT_EQ(scratchPath("/", "lrccon2.tmp"), "/lrccon2.tmp");
}

// Reads until read returns 0. The 10 bytes "00\r\ntext\r\n" arrive in turns of 3, 3, 3 and 1.
std::string readAllFrom(ByteSource& source) {
    std::string content;
    char block[3];  // small, so reading takes several turns
    for (std::size_t got; (got = source.read(block, sizeof block)) > 0;)
        content.append(block, got);
    return content;
}

/// Facts of the failure `make` raises, or empty when it raises none.
std::optional<FailureFacts> failureOf(const std::function<void()>& make) {
    // Only JobFailure is caught; any other exception leaves the call and fails the test.
    try {
        make();
    } catch (const JobFailure& failure) {
        return failure.facts();
    }
    return std::nullopt;
}

class ScratchFilesTest : public ::testing::Test {
protected:
    fs::path recordsPath() const { return m_folder / kScratchName; }
    fs::path secondPath() const { return m_folder / kSecondScratchName; }
    fs::path input() const { return m_folder / "in.lrc"; }

    TempFolder m_folder;
};

TEST_F(ScratchFilesTest, WritesReadsBackAndDeletesBothFiles) {
    // The stale content is longer than the records written later, so the read below proves the
    // constructor empties the file rather than overwriting its start.
    writeFile(recordsPath(), "left over by a failed split, and longer than the records");
    writeFile(secondPath(), "old");
    {
        ScratchFiles scratch(m_folder.path(), input());
        EXPECT_EQ(readFile(recordsPath()), "");
        EXPECT_EQ(readFile(secondPath()), "");
        scratch.records().writeLine("00");
        scratch.records().writeLine("text");
        // Each call to recordsForReading starts again from the first byte, as the second identical
        // read shows.
        EXPECT_EQ(readAllFrom(scratch.recordsForReading()), "00\r\ntext\r\n");
        // Read again from the start.
        EXPECT_EQ(readAllFrom(scratch.recordsForReading()), "00\r\ntext\r\n");
        scratch.remove();
    }
    EXPECT_FALSE(fs::exists(recordsPath()));
    EXPECT_FALSE(fs::exists(secondPath()));
}

// After finishWriting a different file is renamed onto the records name, yet reading still gives
// "mine": reading uses the file this instance wrote, not whatever the name now holds.
TEST_F(ScratchFilesTest, ReadsBackWhatItWroteEvenWhenTheNameNowHoldsAnotherFile) {
    ScratchFiles scratch(m_folder.path(), input());
    scratch.records().writeLine("mine");
    scratch.finishWriting();
    writeFile(m_folder / "other", "planted\r\n");
    fs::rename(m_folder / "other", recordsPath());
    EXPECT_EQ(readAllFrom(scratch.recordsForReading()), "mine\r\n");
}

// Destruction without remove leaves both files in place, and every record written so far is in the
// records file.
TEST_F(ScratchFilesTest, FailureLeavesBothFilesWithEveryRecordWritten) {
    {
        ScratchFiles scratch(m_folder.path(), input());
        scratch.records().writeLine("kept");
    }
    EXPECT_EQ(readFile(recordsPath()), "kept\r\n");
    EXPECT_TRUE(fs::exists(secondPath()));
}

// plant builds the object at `at`; the link cases point it at `target`.
struct PlantedCase {
    const char* name;
    const char* scratchName;
    std::function<void(const fs::path& at, const fs::path& target)> plant;
    FailureKind kind;
    SpecialKind special;  // what a refusal says is at the name
};

TEST_F(ScratchFilesTest, RefusesAnythingButARegularFileAtAScratchName) {
    const auto link = [](const fs::path& at, const fs::path& target) {
        fs::create_symlink(target, at);
    };
    const auto linkToDevice = [](const fs::path& at, const fs::path&) {
        fs::create_symlink("/dev/null", at);
    };
    const auto fifo = [](const fs::path& at, const fs::path&) {
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
    };
    const auto socket = [](const fs::path& at, const fs::path&) { makeSocket(at); };
    const auto directory = [](const fs::path& at, const fs::path&) { fs::create_directory(at); };
    // A symbolic link (to a regular file or to a device), a FIFO or a socket at either name fails
    // as SpecialFile and says which kind it is; a folder fails as CreateFile with
    // SpecialKind::None.
    const PlantedCase cases[] = {
        {"link to a file", kScratchName, link, FailureKind::SpecialFile, SpecialKind::SymbolicLink},
        {"link to a file, second name", kSecondScratchName, link, FailureKind::SpecialFile,
         SpecialKind::SymbolicLink},
        {"link to a device", kScratchName, linkToDevice, FailureKind::SpecialFile,
         SpecialKind::SymbolicLink},
        {"FIFO", kScratchName, fifo, FailureKind::SpecialFile, SpecialKind::Fifo},
        {"FIFO, second name", kSecondScratchName, fifo, FailureKind::SpecialFile,
         SpecialKind::Fifo},
        {"socket", kScratchName, socket, FailureKind::SpecialFile, SpecialKind::Socket},
        {"socket, second name", kSecondScratchName, socket, FailureKind::SpecialFile,
         SpecialKind::Socket},
        {"folder", kScratchName, directory, FailureKind::CreateFile, SpecialKind::None},
    };
    for (const PlantedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeFile(folder / "target", "precious");
        c.plant(folder / c.scratchName, folder / "target");

        const auto facts = failureOf([&] { ScratchFiles scratch(folder.path(), input()); });

        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(facts->kind, c.kind);
        EXPECT_EQ(facts->special, c.special);
        EXPECT_EQ(facts->path, (folder / c.scratchName).string());
        // The target still holds "precious", so a refused link never truncated what it points to.
        EXPECT_EQ(readFile(folder / "target"), "precious");
    }
}

// The link points at a file that does not exist; opening through it would create "made", and the
// check shows no such file appears.
TEST_F(ScratchFilesTest, NeverCreatesTheTargetOfADanglingLink) {
    fs::create_symlink(m_folder / "made", recordsPath());
    const auto facts = failureOf([&] { ScratchFiles scratch(m_folder.path(), input()); });
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->kind, FailureKind::SpecialFile);
    EXPECT_EQ(facts->special, SpecialKind::SymbolicLink);
    EXPECT_FALSE(fs::exists(m_folder / "made"));
}

TEST_F(ScratchFilesTest, NeverEmptiesAnInputThatIsAScratchFile) {
    for (const char* name : {kScratchName, kSecondScratchName}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        writeFile(folder / name, "[00:01.00]a\r\n");
        // The hard link makes the input and the scratch name one file, so emptying the scratch
        // file would empty the input; the failure names the scratch path and the input keeps its
        // bytes.
        fs::create_hard_link(folder / name, folder / "in.lrc");
        const auto facts =
            failureOf([&] { ScratchFiles scratch(folder.path(), folder / "in.lrc"); });
        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(facts->kind, FailureKind::OutputIsInput);
        EXPECT_EQ(facts->path, (folder / name).string());
        EXPECT_EQ(readFile(folder / "in.lrc"), "[00:01.00]a\r\n");
    }
}

TEST_F(ScratchFilesTest, AWaitingSplitTakesTheFileThatTheNameHoldsOnceItsTurnComes) {
    // The first instance holds the scratch files while the second thread's constructor waits for
    // its turn.
    auto first = std::make_unique<ScratchFiles>(m_folder.path(), input());
    first->records().writeLine("first");
    bool secondHasTheName = false;
    std::thread second([&] {
        ScratchFiles scratch(m_folder.path(), input());
        scratch.records().writeLine("second");
        scratch.finishWriting();
        // The records went to the file at the name, not to the deleted one it waited on.
        secondHasTheName = readFile(recordsPath()) == "second\r\n";
        scratch.remove();
    });
    // Polls every 5 ms for up to 10 seconds until the second thread is seen waiting on the records
    // name, so the first only removes its files after that.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!someoneWaitsFor(recordsPath()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(someoneWaitsFor(recordsPath())) << "the second split did not wait";
    first->remove();
    first.reset();
    second.join();
    EXPECT_TRUE(secondHasTheName);
    // The second instance's remove deletes the records file it took over, so the name is gone at
    // the end.
    EXPECT_FALSE(fs::exists(recordsPath()));
}

}  // namespace
}  // namespace tesmoro
