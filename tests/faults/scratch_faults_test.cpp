// The real tesmoro-split when its scratch files beside the program cannot be made or
// written, when an earlier split left them behind, when the input is one of them, when
// something else was planted at their names, when the program's folder may be written
// but not read, and when the system cannot say where the program lives.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/faults/fault_support.h"

namespace tesmoro::faults {
namespace {

namespace fs = std::filesystem;

enum class Planted { LinkToFile, DanglingLink, Fifo, Socket, Device };

struct PlantedCase {
    const char* name;
    const char* scratch;  // the name something was planted at
    Planted what;
    std::set<std::string> left;  // besides what was planted: beside the program
};

// A program folder that others may write is no reason to let them choose what a split
// writes: whatever stands at a scratch name, the split neither follows nor waits on it,
// and says what it found there.
class ScratchFaults : public ProgramFolder {
protected:
    void expectRefused(const PlantedCase& c) {
        SCOPED_TRACE(c.name);
        clearFolders();
        placeInput(kLyrics);
        const fs::path planted = bin() / c.scratch;
        const fs::path target = work() / "target";
        switch (c.what) {
            case Planted::LinkToFile:
                writeFile(target, "precious");
                fs::create_symlink(target, planted);
                break;
            case Planted::DanglingLink:
                fs::create_symlink(target, planted);
                break;
            case Planted::Fifo:
                ASSERT_EQ(::mkfifo(planted.c_str(), 0666), 0);
                break;
            case Planted::Socket:
                makeSocket(planted);
                break;
            case Planted::Device:
                ASSERT_EQ(::mknod(planted.c_str(), S_IFCHR | 0666, kNullDevice), 0);
                break;
        }

        const ProcessResult result =
            splitWithin(kDeadline, {"-o", outArg(), "-p", "p", "-M", "2", m_inputPath.string()});

        ASSERT_FALSE(result.killedAtDeadline) << "blocked on " << planted;
        const char* kind = c.what == Planted::Fifo     ? "a FIFO"
                           : c.what == Planted::Socket ? "a socket"
                           : c.what == Planted::Device ? "a device"
                                                       : "a symbolic link";
        expectJobFailed(result, "cannot write '" + planted.string() + "': it is " + kind);
        std::set<std::string> left = c.left;
        left.insert(c.scratch);
        EXPECT_EQ(scratchNames(), left);
        EXPECT_EQ(outputNames(), kNoNames);
        const fs::file_status status = fs::symlink_status(planted);
        switch (c.what) {
            case Planted::LinkToFile:
                EXPECT_TRUE(fs::is_symlink(status));
                EXPECT_EQ(readFile(target), "precious");
                break;
            case Planted::DanglingLink:
                EXPECT_TRUE(fs::is_symlink(status));
                EXPECT_FALSE(fs::exists(target)) << "the link's target was created";
                break;
            case Planted::Fifo:
                EXPECT_TRUE(fs::is_fifo(status));
                break;
            case Planted::Socket:
                EXPECT_TRUE(fs::is_socket(status));
                break;
            case Planted::Device:
                EXPECT_TRUE(fs::is_character_file(status));
                break;
        }
        expectInputUnchanged();
    }

    // The numbers of /dev/null: a device that does no harm should the split open it.
    static inline const dev_t kNullDevice = ::makedev(1, 3);
};

struct ScratchCase {
    const char* name;
    std::function<void(const fs::path& bin)> prepare;
    bool completes;
    std::set<std::string> left;  // what stays beside the program
};

TEST_F(ScratchFaults, ScratchFileThatCannotBeMadeStopsBeforeAnyOutput) {
    const ScratchCase cases[] = {
        {"folder named lrccon.tmp",
         [](const fs::path& bin) { fs::create_directory(bin / "lrccon.tmp"); },
         false,
         {"lrccon.tmp"}},
        {"folder named lrccon2.tmp",
         [](const fs::path& bin) { fs::create_directory(bin / "lrccon2.tmp"); },
         false,
         {"lrccon.tmp", "lrccon2.tmp"}},
        // A link at a scratch name is never followed, not even to a device.
        {"lrccon.tmp a link to a full device",
         [](const fs::path& bin) { fs::create_symlink("/dev/full", bin / "lrccon.tmp"); },
         false,
         {"lrccon.tmp"}},
        {"lrccon.tmp a link into a missing folder",
         [](const fs::path& bin) { fs::create_symlink(bin / "gone" / "x", bin / "lrccon.tmp"); },
         false,
         {"lrccon.tmp"}},
        {"leftovers of an earlier failed split are replaced",
         [](const fs::path& bin) {
             writeFile(bin / "lrccon.tmp", "99\r\nxx\r\n00\r\nold\r\n");
             writeFile(bin / "lrccon2.tmp", "old");
         },
         true,
         {}},
        {"lrccon2.tmp a link to a full device",
         [](const fs::path& bin) { fs::create_symlink("/dev/full", bin / "lrccon2.tmp"); },
         false,
         {"lrccon.tmp", "lrccon2.tmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        placeInput(kLyrics);
        c.prepare(bin());

        const ProcessResult result =
            split({"-o", outArg(), "-p", "p", "-M", "2", m_inputPath.string()});

        EXPECT_EQ(scratchNames(), c.left);
        if (c.completes) {
            expectJobCompleted(result);
            EXPECT_EQ(outputNames(), (std::set<std::string>{"p1.lrc", "p2.lrc", "p3.lrc"}));
            EXPECT_TRUE(sameBytes(readFile(out() / "p1.lrc"), kLyricsFirstFile));
        } else {
            expectJobFailed(result);
            EXPECT_EQ(outputNames(), kNoNames);
        }
        expectInputUnchanged();
    }
    // What the failures left: the folders as they were, the first scratch file empty
    // when the second could not be made.
    clearFolders();
    placeInput(kLyrics);
    fs::create_directory(bin() / "lrccon2.tmp");
    expectJobFailed(split({"-o", outArg(), "-p", "p", "-M", "2", m_inputPath.string()}));
    EXPECT_EQ(readFile(bin() / "lrccon.tmp"), "");
    EXPECT_TRUE(fs::is_empty(bin() / "lrccon2.tmp"));
}

struct InputScratchCase {
    const char* name;
    const char* scratch;  // the scratch file that holds the input
    bool hardLink;        // work/song.lrc is a hard link to it, else a symbolic link
    std::set<std::string> left;
};

TEST_F(ScratchFaults, InputThatIsAScratchFileIsNeverTruncated) {
    const InputScratchCase cases[] = {
        {"symbolic link to lrccon.tmp", "lrccon.tmp", false, {"lrccon.tmp"}},
        {"hard link to lrccon.tmp", "lrccon.tmp", true, {"lrccon.tmp"}},
        {"symbolic link to lrccon2.tmp", "lrccon2.tmp", false, {"lrccon.tmp", "lrccon2.tmp"}},
        {"hard link to lrccon2.tmp", "lrccon2.tmp", true, {"lrccon.tmp", "lrccon2.tmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        placeInputAt(bin() / c.scratch, kLyrics);
        if (c.hardLink)
            fs::create_hard_link(m_inputPath, work() / "song.lrc");
        else
            fs::create_symlink(m_inputPath, work() / "song.lrc");

        const ProcessResult result = split({"-o", outArg(), "-p", "p", "-M", "2", "song.lrc"});

        expectJobFailed(result);
        EXPECT_EQ(scratchNames(), c.left);
        EXPECT_EQ(outputNames(), kNoNames);
        expectInputUnchanged();
    }
}

TEST_F(ScratchFaults, PlantedNameFailsAtOnceAndItsTargetStaysUntouched) {
    const PlantedCase cases[] = {
        {"link to a file at lrccon.tmp", "lrccon.tmp", Planted::LinkToFile, {}},
        {"link to a file at lrccon2.tmp", "lrccon2.tmp", Planted::LinkToFile, {"lrccon.tmp"}},
        {"dangling link at lrccon.tmp", "lrccon.tmp", Planted::DanglingLink, {}},
        {"FIFO at lrccon.tmp", "lrccon.tmp", Planted::Fifo, {}},
        {"FIFO at lrccon2.tmp", "lrccon2.tmp", Planted::Fifo, {"lrccon.tmp"}},
        {"socket at lrccon.tmp", "lrccon.tmp", Planted::Socket, {}},
    };
    for (const auto& c : cases)
        expectRefused(c);
}

// Making a device node takes root (or CAP_MKNOD); a folder mounted nodev still takes the
// node, and the split refuses it there all the same, by what the name holds.
TEST_F(ScratchFaults, DeviceAtAScratchNameIsRefusedAsADevice) {
    const fs::path probe = work() / "probe";
    if (::mknod(probe.c_str(), S_IFCHR | 0600, kNullDevice) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    fs::remove(probe);
    const PlantedCase cases[] = {
        {"device at lrccon.tmp", "lrccon.tmp", Planted::Device, {}},
        {"device at lrccon2.tmp", "lrccon2.tmp", Planted::Device, {"lrccon.tmp"}},
    };
    for (const auto& c : cases)
        expectRefused(c);
}

// A program folder that may be written but not read (0333) cannot be opened, so the
// lock lives on lrccon.tmp itself: a split there still waits for the one before it.
// Root ignores the mode, so the program then runs as an unprivileged user.
TEST_F(ScratchFaults, SplitInAFolderItMayNotReadWaitsForTheSplitBeforeIt) {
    const bool root = ::geteuid() == 0;
    placeInput(kLyrics);
    fs::permissions(work(), fs::perms::all);
    fs::permissions(m_inputPath, fs::perms::all);
    fs::permissions(out(), fs::perms::all);
    // The split before: it holds the lock on lrccon.tmp as a split does.
    const fs::path scratch = bin() / "lrccon.tmp";
    writeFile(scratch, "99\r\nxx\r\n00\r\nold\r\n");
    fs::permissions(scratch, fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::group_write |
                                 fs::perms::others_read | fs::perms::others_write);
    const int held = ::open(scratch.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    fs::permissions(bin(), fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                               fs::perms::group_exec | fs::perms::others_write |
                               fs::perms::others_exec);

    Launch launch{program(), {"-o", outArg(), "-p", "p", "-M", "2", "song.lrc"}, work(), capture()};
    if (root)
        launch.user = kNobody;
    const pid_t child = startProgram(launch);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!someoneWaitsFor(scratch) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool waited = someoneWaitsFor(scratch);
    EXPECT_EQ(outputNames(), kNoNames) << "the split did not wait for the lock";
    ::close(held);
    const ProcessResult result = finishProgramWithin(child, capture(), kDeadline);
    fs::permissions(bin(), fs::perms::owner_all, fs::perm_options::add);
    if (result.exitCode == kCouldNotSwitchUser)
        GTEST_SKIP() << "cannot run the program as an unprivileged user";

    EXPECT_TRUE(waited) << "the split did not wait for the lock";
    ASSERT_FALSE(result.killedAtDeadline);
    expectJobCompleted(result);
    EXPECT_EQ(outputNames(), (std::set<std::string>{"p1.lrc", "p2.lrc", "p3.lrc"}));
    EXPECT_TRUE(sameBytes(readFile(out() / "p1.lrc"), kLyricsFirstFile));
    EXPECT_EQ(scratchNames(), kNoNames);
    expectInputUnchanged();
}

struct CacheCase {
    const char* name;
    bool cacheExists;  // ~/.cache is there already, with mode 0755
};

// A program folder the user may not write (as after installing) sends the scratch files
// to ~/.cache/tesmoro; what the split has to make there is the user's alone, whatever
// the umask. Root may write anywhere, so the program then runs as an unprivileged user.
TEST_F(ScratchFaults, CacheFoldersThatHaveToBeMadeArePrivate) {
    const bool root = ::geteuid() == 0;
    constexpr fs::perms kShared = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;
    const CacheCase cases[] = {{"no cache folder yet", false},
                               {"an existing cache folder keeps its mode", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        placeInput(kLyrics);
        fs::permissions(out(), fs::perms::all);
        fs::permissions(bin(), kShared & ~fs::perms::owner_write);
        const fs::path home = work() / "home";
        fs::create_directory(home);
        if (c.cacheExists)
            fs::create_directory(home / ".cache");
        if (root) {
            for (const fs::path& folder : {home, home / ".cache"}) {
                if (fs::exists(folder)) {
                    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
                }
            }
        }
        if (c.cacheExists)
            fs::permissions(home / ".cache", kShared);

        Launch launch{program(),
                      {"-o", outArg(), "-p", "p", "-M", "2", "song.lrc"},
                      work(),
                      capture(),
                      std::nullopt,
                      {},
                      {"HOME=" + home.string(), "XDG_CACHE_HOME="}};
        if (root)
            launch.user = kNobody;
        // With no umask at all, only the program's own modes keep others out.
        const mode_t umask = ::umask(0);
        const ProcessResult result =
            finishProgramWithin(startProgram(launch), capture(), kDeadline);
        ::umask(umask);
        fs::permissions(bin(), fs::perms::owner_write, fs::perm_options::add);
        if (result.exitCode == kCouldNotSwitchUser)
            GTEST_SKIP() << "cannot run the program as an unprivileged user";

        expectJobCompleted(result);
        EXPECT_EQ(outputNames(), (std::set<std::string>{"p1.lrc", "p2.lrc", "p3.lrc"}));
        EXPECT_EQ(scratchNames(), kNoNames);
        ASSERT_TRUE(fs::is_directory(home / ".cache" / "tesmoro"));
        EXPECT_EQ(entryNames(home / ".cache" / "tesmoro"), kNoNames);
        const auto modeOf = [](const fs::path& folder) {
            return fs::status(folder).permissions() & fs::perms::all;
        };
        EXPECT_EQ(modeOf(home / ".cache" / "tesmoro"), fs::perms::owner_all);
        EXPECT_EQ(modeOf(home / ".cache"), c.cacheExists ? kShared : fs::perms::owner_all);
    }
}

// Runs the program with /proc hidden (a mount namespace of its own), as in a chroot or a
// container without it: the system cannot tell where the program lives.
class WithoutProc : public ScratchFaults {
protected:
    static Launch inOwnMounts(const std::vector<std::string>& command, const fs::path& folder,
                              const fs::path& capture, std::vector<std::string> environment) {
        std::vector<std::string> args = {
            "--mount", "--propagation",
            "private", "/bin/sh",
            "-c",      "mount -t tmpfs none /proc || exit 125; exec \"$0\" \"$@\""};
        args.insert(args.end(), command.begin(), command.end());
        return {"/usr/bin/unshare", args, folder, capture, std::nullopt, {}, environment};
    }
};

TEST_F(WithoutProc, ScratchFilesGoToTheCacheFolderNeverTheCurrentOne) {
#ifdef TESMORO_SANITIZED
    GTEST_SKIP() << "the leak check needs /proc";
#endif
    const ProcessResult probe = runProgram(
        inOwnMounts({"/bin/sh", "-c", "test ! -e /proc/self/exe"}, work(), capture(), {}));
    if (probe.exitCode != 0)
        GTEST_SKIP() << "cannot hide /proc here: " << probe.err;
    struct Case {
        const char* name;
        bool outputFails;  // the output folder is a file: the scratch files stay
    };
    const Case cases[] = {{"completed split", false}, {"failed split", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        placeInput(kLyrics);
        writeFile(out() / "file", "");
        const fs::path home = bin() / "home";
        fs::create_directory(home);

        // Found through PATH, as a user runs it: its name alone says nothing of its folder.
        const char* path = std::getenv("PATH");
        const std::string searched = bin().string() + ":" + (path == nullptr ? "/usr/bin" : path);
        const std::string folder = c.outputFails ? outArg() + "file/" : outArg();
        const ProcessResult result = runProgram(inOwnMounts(
            {kProgramName, "-o", folder, "-p", "p", "-M", "2", "song.lrc"}, work(), capture(),
            {"HOME=" + home.string(), "XDG_CACHE_HOME=", "PATH=" + searched}));

        EXPECT_EQ(entryNames(work()), std::set<std::string>{"song.lrc"});
        EXPECT_EQ(scratchNames(), std::set<std::string>{"home"});
        const fs::path cache = home / ".cache" / "tesmoro";
        ASSERT_TRUE(fs::is_directory(cache));
        if (c.outputFails) {
            expectJobFailed(result);
            EXPECT_EQ(entryNames(cache), kBothScratchFiles);
        } else {
            expectJobCompleted(result);
            EXPECT_EQ(entryNames(cache), kNoNames);
        }
        expectInputUnchanged();
    }
}

}  // namespace
}  // namespace tesmoro::faults
