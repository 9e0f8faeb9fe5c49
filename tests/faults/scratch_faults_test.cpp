// The real tesmoro-split when its scratch files beside the program cannot be made or
// written, when an earlier split left them behind, and when the input is one of them.
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/faults/program_folder.h"

namespace tesmoro::faults {
namespace {

namespace fs = std::filesystem;
using tesmoro::testing::readFile;
using tesmoro::testing::writeFile;

using ScratchFaults = ProgramFolder;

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

}  // namespace
}  // namespace tesmoro::faults
