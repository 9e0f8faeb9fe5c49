/*
 * Checks openChecked, which opens a path with the given flags and either returns a descriptor or
 * throws a JobFailure. The failure's facts carry the failure kind, the special kind of file or the
 * system error, and the display path passed in. The main test plants each kind of file in a fresh
 * temporary folder and opens it three ways: as an output piece, a scratch file and the input, each
 * with its own flags and OpenRules. A member pointer picks the expected Outcome for each use.
 * specialKindOf, which maps a mode to a SpecialKind, is checked on its own.
 */
#include "engine/file_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/byte_files.h"
#include "tests/support/socket_file.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using testing::makeSocket;
using testing::TempFolder;
using testing::writeFile;

// What an open comes to: a descriptor, or a failure of this kind.
struct Outcome {
    std::optional<FailureKind> kind;  // empty: opened
    SpecialKind special = SpecialKind::None;
    int systemError = 0;
};

const Outcome kOpens{};

// A refusal names the kind of file and carries no system error; a failure from failed carries the
// system error and no kind of file.
Outcome refused(FailureKind kind, SpecialKind special) {
    return {kind, special, 0};
}

Outcome failed(FailureKind kind, int systemError) {
    return {kind, SpecialKind::None, systemError};
}

// The three ways the engine opens files: an output piece, a scratch file, the input.
constexpr int kOutputFlags = O_WRONLY | O_CREAT | O_TRUNC;
// takesDevices lets an output piece go to a device such as /dev/null, which the scratch and input
// rules refuse as Device.
const OpenRules kOutputRules{
    .failed = FailureKind::CreateFile, .refused = FailureKind::SpecialFile, .takesDevices = true};
// O_NOFOLLOW makes a scratch path that is a link fail to open, and the rules report it as
// SymbolicLink.
constexpr int kScratchFlags = O_RDWR | O_CREAT | O_NOFOLLOW;
const OpenRules kScratchRules{.failed = FailureKind::CreateFile,
                              .refused = FailureKind::SpecialFile};
constexpr int kInputFlags = O_RDONLY | O_NOCTTY;
// With looksFirst, a folder given as input is refused as Folder, whereas output and scratch opens
// get EISDIR from the system.
const OpenRules kInputRules{
    .failed = FailureKind::OpenInput, .refused = FailureKind::InputNotAFile, .looksFirst = true};

struct Case {
    const char* name;
    std::function<fs::path(const TempFolder& folder)> plant;  // gives the path to open
    Outcome output;
    Outcome scratch;
    Outcome input;
};

TEST(OpenChecked, TakesOnlyTheKindsOfFileEachUseAllows) {
    using enum FailureKind;
    const auto file = [](const TempFolder& folder) {
        writeFile(folder / "song.lrc", "precious");
        return folder / "song.lrc";
    };
    const Case cases[] = {
        {"regular file", file, kOpens, kOpens, kOpens},
        {"missing", [](const TempFolder& folder) { return folder / "new.lrc"; }, kOpens, kOpens,
         failed(OpenInput, ENOENT)},
        {"through a file", [&file](const TempFolder& folder) { return file(folder) / "x.lrc"; },
         failed(CreateFile, ENOTDIR), failed(CreateFile, ENOTDIR), failed(OpenInput, ENOTDIR)},
        {"folder",
         [](const TempFolder& folder) {
             fs::create_directory(folder / "album.lrc");
             return folder / "album.lrc";
         },
         failed(CreateFile, EISDIR), failed(CreateFile, EISDIR),
         refused(InputNotAFile, SpecialKind::Folder)},
        {"link to a file",
         [&file](const TempFolder& folder) {
             fs::create_symlink(file(folder), folder / "link.lrc");
             return folder / "link.lrc";
         },
         kOpens, refused(SpecialFile, SpecialKind::SymbolicLink), kOpens},
        {"FIFO without a reader or writer",
         [](const TempFolder& folder) {
             EXPECT_EQ(::mkfifo((folder / "pipe.lrc").c_str(), 0600), 0);
             return folder / "pipe.lrc";
         },
         refused(SpecialFile, SpecialKind::Fifo), refused(SpecialFile, SpecialKind::Fifo),
         refused(InputNotAFile, SpecialKind::Fifo)},
        {"socket",
         [](const TempFolder& folder) {
             makeSocket(folder / "socket.lrc");
             return folder / "socket.lrc";
         },
         refused(SpecialFile, SpecialKind::Socket), refused(SpecialFile, SpecialKind::Socket),
         refused(InputNotAFile, SpecialKind::Socket)},
        {"device", [](const TempFolder&) { return fs::path("/dev/null"); }, kOpens,
         refused(SpecialFile, SpecialKind::Device), refused(InputNotAFile, SpecialKind::Device)},
    };
    const struct {
        const char* name;
        int flags;
        const OpenRules& rules;
        Outcome Case::*expected;
    } uses[] = {{"output", kOutputFlags, kOutputRules, &Case::output},
                {"scratch", kScratchFlags, kScratchRules, &Case::scratch},
                {"input", kInputFlags, kInputRules, &Case::input}};
    for (const Case& c : cases) {
        for (const auto& use : uses) {
            SCOPED_TRACE(std::string(c.name) + ", opened as " + use.name);
            // A fresh folder for each case and use, so a file that one open creates, as in the
            // missing case, never reaches the next open.
            TempFolder folder;
            const fs::path path = c.plant(folder);
            const Outcome& expected = c.*use.expected;
            try {
                // The last argument is only the text the failure names as its path.
                const int descriptor = openChecked(path, use.flags, use.rules, "as shown");
                EXPECT_FALSE(expected.kind.has_value()) << "opened";
                // The returned descriptor must be blocking and close-on-exec, whatever kind of
                // file it is.
                EXPECT_EQ(::fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0) << "left non-blocking";
                EXPECT_NE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0) << "left to children";
                ::close(descriptor);
            } catch (const JobFailure& failure) {
                ASSERT_TRUE(expected.kind.has_value()) << "failed";
                EXPECT_EQ(failure.facts().kind, *expected.kind);
                EXPECT_EQ(failure.facts().special, expected.special);
                EXPECT_EQ(failure.facts().systemError, expected.systemError);
                EXPECT_EQ(failure.facts().path, "as shown");
            }
        }
    }
}

TEST(OpenChecked, NeverMakesTheTargetOfALinkItRefuses) {
    TempFolder folder;
    fs::create_symlink(folder / "made", folder / "lrccon.tmp");
    // Without O_NOFOLLOW, O_CREAT would follow this dangling link and create made; the open must
    // throw and leave no such file.
    EXPECT_THROW(openChecked(folder / "lrccon.tmp", kScratchFlags, kScratchRules, "lrccon.tmp"),
                 JobFailure);
    EXPECT_FALSE(fs::exists(folder / "made"));
}

TEST(SpecialKindOf, NamesEachKindOfFile) {
    // Only the file type bits decide the result. Permission bits differ from case to case, and
    // character and block devices are both Device.
    EXPECT_EQ(specialKindOf(S_IFREG | 0644), SpecialKind::None);
    EXPECT_EQ(specialKindOf(S_IFLNK | 0777), SpecialKind::SymbolicLink);
    EXPECT_EQ(specialKindOf(S_IFIFO | 0600), SpecialKind::Fifo);
    EXPECT_EQ(specialKindOf(S_IFSOCK | 0755), SpecialKind::Socket);
    EXPECT_EQ(specialKindOf(S_IFCHR | 0666), SpecialKind::Device);
    EXPECT_EQ(specialKindOf(S_IFBLK | 0660), SpecialKind::Device);
    EXPECT_EQ(specialKindOf(S_IFDIR | 0755), SpecialKind::Folder);
}

}  // namespace
}  // namespace tesmoro
