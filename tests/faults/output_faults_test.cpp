// The real tesmoro-split where its output cannot go: a missing folder, a "folder" that
// is a file, an output file on a full device, a file-size limit, a FIFO or a socket at an
// output name, and an output name that is the input.
// Files already written stay complete, the scratch files keep every entry, and the
// input never changes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/faults/fault_support.h"
#include "tests/support/utf16_text.h"

namespace tesmoro::faults {
namespace {

namespace fs = std::filesystem;

using OutputFaults = ProgramFolder;

struct FolderCase {
    const char* name;
    std::function<void(const fs::path& out)> prepare;
    const char* folder;  // -o, below out/
};

TEST_F(OutputFaults, OutputFolderThatCannotHoldFilesKeepsBothScratchFiles) {
    const FolderCase cases[] = {
        {"missing folder", [](const fs::path&) {}, "missing/"},
        {"regular file as the folder", [](const fs::path& out) { writeFile(out / "file", "keep"); },
         "file/"},
        {"folder below a regular file",
         [](const fs::path& out) { writeFile(out / "file", "keep"); }, "file/sub/"},
        {"dangling symbolic link as the folder",
         [](const fs::path& out) { fs::create_directory_symlink(out / "gone", out / "link"); },
         "link/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        placeInput(kLyrics);
        c.prepare(out());
        const std::set<std::string> before = outputNames();

        const ProcessResult result =
            split({"-o", outArg() + c.folder, "-p", "p", "-M", "2", m_inputPath.string()});

        expectJobFailed(result);
        EXPECT_EQ(scratchNames(), kBothScratchFiles);
        EXPECT_TRUE(sameBytes(readFile(bin() / "lrccon.tmp"), kLyricsRecords));
        EXPECT_EQ(readFile(bin() / "lrccon2.tmp"), "");
        EXPECT_EQ(outputNames(), before);
        if (fs::exists(out() / "file")) {
            EXPECT_EQ(readFile(out() / "file"), "keep");
        }
        expectInputUnchanged();
    }
}

/// Lines of the first segment of two minutes, more than any stream buffer holds, so a
/// full device shows at a write and not only at the close.
std::string longFirstSegment() {
    std::string lyrics;
    for (int k = 0; k < 3000; ++k) {
        lyrics += "[01:" + std::to_string(10 + k % 50) + ".00]a line long enough to fill up\r\n";
    }
    return lyrics + "[03:00.00]next\r\n";
}

struct BlockedFileCase {
    const char* name;
    std::string input;
    const char* blocked;  // name in out/ made a link to /dev/full, or a folder
    bool folder;
    std::set<std::string> outputs;  // what out/ holds afterwards
    bool completes;
};

TEST_F(OutputFaults, OutputFileThatCannotBeWrittenStopsTheSplit) {
    const BlockedFileCase cases[] = {
        {"first file on a full device, noticed at its close",
         std::string(kLyrics),
         "p1.lrc",
         false,
         {"p1.lrc"},
         false},
        {"first file on a full device, noticed at a write",
         longFirstSegment(),
         "p1.lrc",
         false,
         {"p1.lrc"},
         false},
        {"UTF-8 first file on a full device: its byte-order mark alone fails",
         "\xEF\xBB\xBF[02:30.00]late\r\n",
         "p1.lrc",
         false,
         {"p1.lrc"},
         false},
        {"second file on a full device: the first stays complete",
         std::string(kLyrics),
         "p2.lrc",
         false,
         {"p1.lrc", "p2.lrc"},
         false},
        {"first file is a folder", std::string(kLyrics), "p1.lrc", true, {"p1.lrc"}, false},
        {"second file is a folder: the first stays complete",
         std::string(kLyrics),
         "p2.lrc",
         true,
         {"p1.lrc", "p2.lrc"},
         false},
        // An empty GBK segment writes no byte at all, so even a full device takes it.
        {"empty first segment on a full device",
         "[02:30.00]late\r\n",
         "p1.lrc",
         false,
         {"p1.lrc", "p2.lrc"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        placeInput(c.input);
        if (c.folder)
            fs::create_directory(out() / c.blocked);
        else
            fs::create_symlink("/dev/full", out() / c.blocked);

        const ProcessResult result =
            split({"-o", outArg(), "-p", "p", "-M", "2", m_inputPath.string()});

        if (c.completes) {
            expectJobCompleted(result);
            EXPECT_EQ(scratchNames(), kNoNames);
        } else {
            expectJobFailed(result);
            EXPECT_EQ(scratchNames(), kBothScratchFiles);
        }
        EXPECT_EQ(outputNames(), c.outputs);
        if (c.folder)
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(out() / c.blocked)));
        else
            EXPECT_EQ(fs::read_symlink(out() / c.blocked), "/dev/full");
        if (c.blocked == std::string("p2.lrc")) {
            EXPECT_TRUE(sameBytes(readFile(out() / "p1.lrc"), kLyricsFirstFile));
        }
        if (c.input == kLyrics) {
            EXPECT_TRUE(sameBytes(readFile(bin() / "lrccon.tmp"), kLyricsRecords));
        }
        expectInputUnchanged();
    }
}

struct SizeLimitCase {
    const char* name;
    std::string input;
    bool scratchTooLarge;  // else the first output file is
};

// Under `ulimit -f` a write past the limit would end the program by SIGXFSZ, silently;
// the program takes it as the write failing, and says so.
TEST_F(OutputFaults, FileSizeLimitFailsTheSplitAsFileTooLarge) {
    constexpr std::size_t kLimit = 4096;
    const std::string text(3000, 'x');
    const SizeLimitCase cases[] = {
        {"scratch file", "[00:01.00]" + text + text + "\r\n[02:10.00]b\r\n", true},
        // The records keep the text as UTF-8, the output as UTF-16: twice its size.
        {"output file",
         "\xFF\xFE" + tesmoro::testing::utf16le("[00:01.00]" + text + "\r\n[02:10.00]b\r\n"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        placeInput(c.input);
        Launch launch{
            program(), {"-o", outArg(), "-p", "p", "-M", "2", "song.lrc"}, work(), capture()};
        launch.fileSizeLimit = kLimit;

        const ProcessResult result = runProgram(launch);

        const fs::path tooLarge = c.scratchTooLarge ? bin() / "lrccon.tmp" : out() / "p1.lrc";
        expectJobFailed(result, "cannot write '" + tooLarge.string() + "': File too large");
        EXPECT_EQ(fs::file_size(tooLarge), kLimit);
        EXPECT_EQ(outputNames(), c.scratchTooLarge ? kNoNames : std::set<std::string>{"p1.lrc"});
        EXPECT_EQ(scratchNames(), kBothScratchFiles);
        expectInputUnchanged();
    }
}

struct PipeCase {
    const char* name;
    const char* at;  // the output name in out/
    bool socket;     // else a FIFO
    bool reader;     // a reader holds the FIFO open, so opening it for writing succeeds
    std::set<std::string> outputs;
};

TEST_F(OutputFaults, FifoOrSocketAtAnOutputNameFailsAtOnce) {
    const PipeCase cases[] = {
        {"FIFO without a reader as the first file", "p1.lrc", false, false, {"p1.lrc"}},
        {"FIFO with a reader as the first file", "p1.lrc", false, true, {"p1.lrc"}},
        {"socket as the first file", "p1.lrc", true, false, {"p1.lrc"}},
        {"FIFO as the second file: the first stays complete",
         "p2.lrc",
         false,
         false,
         {"p1.lrc", "p2.lrc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        placeInput(kLyrics);
        const fs::path pipe = out() / c.at;
        int reader = -1;
        if (c.socket) {
            ASSERT_NO_FATAL_FAILURE(makeSocket(pipe));
        } else {
            ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
            if (c.reader) {
                reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(reader, 0);
            }
        }

        const ProcessResult result =
            splitWithin(kDeadline, {"-o", outArg(), "-p", "p", "-M", "2", m_inputPath.string()});

        ASSERT_FALSE(result.killedAtDeadline) << "blocked on " << pipe;
        expectJobFailed(result, "cannot write '" + pipe.string() + "': it is " +
                                    (c.socket ? "a socket" : "a FIFO"));
        if (reader >= 0) {
            // Not a byte went down the pipe: the split opened it and let go at once.
            char byte = 0;
            EXPECT_LE(::read(reader, &byte, 1), 0);
            ::close(reader);
        }
        const fs::file_status status = fs::symlink_status(pipe);
        EXPECT_TRUE(c.socket ? fs::is_socket(status) : fs::is_fifo(status));
        EXPECT_EQ(outputNames(), c.outputs);
        if (c.outputs.count("p2.lrc") != 0) {
            EXPECT_TRUE(sameBytes(readFile(out() / "p1.lrc"), kLyricsFirstFile));
        }
        EXPECT_EQ(scratchNames(), kBothScratchFiles);
        EXPECT_TRUE(sameBytes(readFile(bin() / "lrccon.tmp"), kLyricsRecords));
        expectInputUnchanged();

        // The failed split let its scratch files go: the next one runs.
        fs::remove(pipe);
        expectJobCompleted(
            splitWithin(kDeadline, {"-o", outArg(), "-p", "p", "-M", "2", m_inputPath.string()}));
    }
}

struct SameFileCase {
    const char* name;
    // Places the input (through placeInput/placeInputAt) and returns the arguments.
    std::function<std::vector<std::string>()> prepare;
    std::set<std::string> outputs;  // what out/ holds afterwards
};

TEST_F(OutputFaults, OutputNameThatIsTheInputFailsBeforeWritingIt) {
    const auto inOut = [this](const std::string& name) { placeInputAt(out() / name, kLyrics); };
    const SameFileCase cases[] = {
        {"input in the output folder as the first file",
         [&]() -> std::vector<std::string> {
             inOut("p1.lrc");
             return {"-o", outArg(), "-p", "p", "-M", "2", m_inputPath.string()};
         },
         {"p1.lrc"}},
        {"output folder spelled with ./",
         [&]() -> std::vector<std::string> {
             inOut("p1.lrc");
             return {"-o", outArg() + "./", "-p", "p", "-M", "2", m_inputPath.string()};
         },
         {"p1.lrc"}},
        {"output folder spelled with //",
         [&]() -> std::vector<std::string> {
             inOut("p1.lrc");
             return {"-o", out().string() + "//", "-p", "p", "-M", "2", m_inputPath.string()};
         },
         {"p1.lrc"}},
        {"output folder reached through a symbolic link",
         [&]() -> std::vector<std::string> {
             inOut("p1.lrc");
             fs::create_directory_symlink(out(), work() / "link");
             return {"-o",
                     (work() / "link").string() + "/",
                     "-p",
                     "p",
                     "-M",
                     "2",
                     m_inputPath.string()};
         },
         {"p1.lrc"}},
        {"input spelled relative to the working folder",
         [&]() -> std::vector<std::string> {
             inOut("p1.lrc");
             return {"-o", outArg(), "-p", "p", "-M", "2", "../out/p1.lrc"};
         },
         {"p1.lrc"}},
        {"first output name is a symbolic link to the input",
         [this]() -> std::vector<std::string> {
             placeInput(kLyrics);
             fs::create_symlink(m_inputPath, out() / "p1.lrc");
             return {"-o", outArg(), "-p", "p", "-M", "2", m_inputPath.string()};
         },
         {"p1.lrc"}},
        {"first output name is a hard link to the input",
         [this]() -> std::vector<std::string> {
             placeInput(kLyrics);
             fs::create_hard_link(m_inputPath, out() / "p1.lrc");
             return {"-o", outArg(), "-p", "p", "-M", "2", m_inputPath.string()};
         },
         {"p1.lrc"}},
        {"input is a later output: the files before it are written",
         [&]() -> std::vector<std::string> {
             inOut("p2.lrc");
             return {"-o", outArg(), "-p", "p", "-M", "2", m_inputPath.string()};
         },
         {"p1.lrc", "p2.lrc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        const std::vector<std::string> args = c.prepare();

        const ProcessResult result = split(args);

        expectJobFailed(result);
        EXPECT_EQ(outputNames(), c.outputs);
        EXPECT_EQ(scratchNames(), kBothScratchFiles);
        EXPECT_TRUE(sameBytes(readFile(bin() / "lrccon.tmp"), kLyricsRecords));
        if (c.outputs.count("p2.lrc") != 0) {
            EXPECT_TRUE(sameBytes(readFile(out() / "p1.lrc"), kLyricsFirstFile));
        }
        expectInputUnchanged();
    }
}

// A piece written into a scratch file would be deleted with it, and the split would
// report success: an output name that leads to one fails before anything is written.
TEST_F(OutputFaults, OutputNameThatLeadsToAScratchFileFailsBeforeWritingIt) {
    for (const char* scratch : {"lrccon.tmp", "lrccon2.tmp"}) {
        SCOPED_TRACE(scratch);
        clearFolders();
        placeInput(kLyrics);
        fs::create_symlink(bin() / scratch, out() / "p2.lrc");

        const ProcessResult result =
            split({"-o", outArg(), "-p", "p", "-M", "2", m_inputPath.string()});

        expectJobFailed(result, "cannot create '" + (out() / "p2.lrc").string() +
                                    "': it is a scratch file of the split");
        EXPECT_EQ(scratchNames(), kBothScratchFiles);
        EXPECT_TRUE(sameBytes(readFile(bin() / "lrccon.tmp"), kLyricsRecords));
        EXPECT_EQ(readFile(bin() / "lrccon2.tmp"), "");
        EXPECT_TRUE(sameBytes(readFile(out() / "p1.lrc"), kLyricsFirstFile));
        expectInputUnchanged();
    }
}

}  // namespace
}  // namespace tesmoro::faults
