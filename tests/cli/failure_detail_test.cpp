// Every failure of a split that the command line can meet, with the detail line it
// prints under the failure message: what failed, where, and why.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/run.h"
#include "engine/messages.h"
#include "tests/support/byte_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_text.h"

namespace tesmoro::cli {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::utf16le;
using testing::writeFile;

// Two entries, at 00:10 and 02:30. With -M 2 the second one lies past the first two minutes, so a
// run reaches a second output, p2.lrc, as the FIFO case needs.
constexpr const char* kLyrics = "[00:10.00]a\r\n[02:30.00]b\r\n";

/// work/ holds the input song.lrc, out/ takes the outputs, scratch/ the scratch files.
struct Folders {
    // Each case gets new folders under its own TempFolder, so a folder, link or FIFO planted by
    // one case never reaches the next.
    fs::path work;
    fs::path out;
    fs::path scratch;

    // The INPUT of every case unless prepare names another. kLyrics is written here before prepare
    // runs, so prepare can overwrite it or link to it.
    fs::path input() const { return work / "song.lrc"; }
    // The folder is passed as plain text so a case can name a folder that is missing or is a file.
    // With -p p the outputs are p1.lrc, p2.lrc and so on.
    std::vector<std::string> args(const std::string& folder, const fs::path& input) const {
        return {"-o", folder, "-p", "p", "-M", "2", input.string()};
    }
    /// The ordinary command line: song.lrc into out/.
    std::vector<std::string> args() const { return args(out.string() + "/", input()); }
};

// One failure. prepare plants the fault and returns the command line, and detail builds the
// expected text from the same Folders, because every path lies under a temporary folder that is
// only known at run time.
struct DetailCase {
    const char* name;
    // Prepares the folders (song.lrc already holds kLyrics) and gives the command line.
    std::function<std::vector<std::string>(const Folders&)> prepare;
    // The text expected after "tesmoro-split: " on the second line of standard error.
    std::function<std::string(const Folders&)> detail;
};

// Paths in the detail lines appear in single quotes, exactly as path.string() gives them.
std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// "'…/song.lrc', line 2: " in front of what was wrong on that input line.
std::string atLine(const Folders& f, int line) {
    return quoted(f.input()) + ", line " + std::to_string(line) + ": ";
}

// Puts the case's own text in place of kLyrics and keeps the ordinary command line.
std::vector<std::string> withInput(const Folders& f, const std::string& lyrics) {
    writeFile(f.input(), lyrics);
    return f.args();
}

TEST(FailureDetail, EachFailureSaysWhatFailedAndWhere) {
    const DetailCase cases[] = {
        // The input.
        {"missing input",
         [](const Folders& f) { return f.args(f.out.string() + "/", f.work / "missing.lrc"); },
         [](const Folders& f) {
             // The reason after the colon is the system's own error text for a missing file.
             return "cannot open " + quoted(f.work / "missing.lrc") + ": No such file or directory";
         }},
        {"folder as input",
         [](const Folders& f) {
             // The folder's name ends in .lrc, so only its type can cause the refusal.
             fs::create_directory(f.work / "album.lrc");
             return f.args(f.out.string() + "/", f.work / "album.lrc");
         },
         [](const Folders& f) {
             return "cannot read " + quoted(f.work / "album.lrc") + ": not a regular file";
         }},
        {"a line that is only [",
         [](const Folders& f) { return withInput(f, "[00:01.00]a\r\n[\r\n"); },
         [](const Folders& f) { return atLine(f, 2) + "the line is only \"[\""; }},
        {"a tag line with no text start",
         [](const Folders& f) { return withInput(f, "[00:01.00][\r\n"); },
         [](const Folders& f) { return atLine(f, 1) + "a tag line with no lyric text start"; }},
        {"seconds that are not a number",
         [](const Folders& f) { return withInput(f, "[00:ru.00]x\r\n"); },
         [](const Folders& f) {
             // The detail names the seconds field exactly as typed, in double quotes.
             return atLine(f, 1) + "the seconds \"ru\" of a tag is not a number";
         }},
        {"more than 5000 entries",
         [](const Folders& f) {
             std::string lyrics;
             for (int k = 0; k < 5001; ++k)
                 lyrics += "[00:01.00]x\r\n";
             return withInput(f, lyrics);
         },
         [](const Folders& f) { return atLine(f, 5001) + "more than 5000 entries"; }},
        {"an unpaired surrogate in UTF-16",
         [](const Folders& f) {
             // A high surrogate (D800) with no low one after it, on line 2.
             return withInput(f, "\xFF\xFE" + utf16le("[00:01.00]a\r\n[00:02.00]") +
                                     std::string("\x00\xD8", 2) + utf16le("x\r\n"));
         },
         [](const Folders& f) { return atLine(f, 2) + "ill-formed UTF-16"; }},

        // The scratch files.
        {"missing scratch folder",
         [](const Folders& f) {
             // With no scratch folder, creating the first scratch file, lrccon.tmp, fails with the
             // system's "not found" text.
             fs::remove(f.scratch);
             return f.args();
         },
         [](const Folders& f) {
             return "cannot create " + quoted(f.scratch / "lrccon.tmp") +
                    ": No such file or directory";
         }},
        {"folder at lrccon.tmp",
         [](const Folders& f) {
             // A folder that already sits at the first scratch name makes its creation fail.
             fs::create_directory(f.scratch / "lrccon.tmp");
             return f.args();
         },
         [](const Folders& f) {
             return "cannot create " + quoted(f.scratch / "lrccon.tmp") + ": Is a directory";
         }},
        {"link at lrccon2.tmp",
         [](const Folders& f) {
             // The second scratch file's name is taken by a link whose target does not exist. The
             // run refuses it as a link and does not follow it.
             fs::create_symlink(f.work / "elsewhere", f.scratch / "lrccon2.tmp");
             return f.args();
         },
         [](const Folders& f) {
             return "cannot write " + quoted(f.scratch / "lrccon2.tmp") + ": it is a symbolic link";
         }},
        {"input that is lrccon.tmp",
         [](const Folders& f) {
             // The scratch name and song.lrc are one file, so writing scratch data there would
             // change the input. The run must refuse it by identity, not by name.
             fs::create_hard_link(f.input(), f.scratch / "lrccon.tmp");
             return f.args();
         },
         [](const Folders& f) {
             return "cannot create " + quoted(f.scratch / "lrccon.tmp") + ": it is the input file";
         }},

        // The outputs.
        {"missing output folder",
         [](const Folders& f) { return f.args(f.out.string() + "/missing/", f.input()); },
         [](const Folders& f) {
             // The first output is the one that fails, so the detail names p1.lrc inside the
             // missing folder.
             return "cannot create " + quoted(f.out / "missing" / "p1.lrc") +
                    ": No such file or directory";
         }},
        {"output folder that is a file",
         [](const Folders& f) {
             // An empty regular file called "file" stands where the output folder should be.
             writeFile(f.out / "file", "");
             return f.args(f.out.string() + "/file/", f.input());
         },
         [](const Folders& f) {
             return "cannot create " + quoted(f.out / "file" / "p1.lrc") + ": Not a directory";
         }},
        {"folder at an output name",
         [](const Folders& f) {
             // A folder sitting at the first output name.
             fs::create_directory(f.out / "p1.lrc");
             return f.args();
         },
         [](const Folders& f) {
             return "cannot create " + quoted(f.out / "p1.lrc") + ": Is a directory";
         }},
        {"output on a full device",
         [](const Folders& f) {
             // This link is followed, unlike the scratch-file link: opening works, and the write
             // itself fails with the system's "device full" text.
             fs::create_symlink("/dev/full", f.out / "p1.lrc");
             return f.args();
         },
         [](const Folders& f) {
             return "cannot write " + quoted(f.out / "p1.lrc") + ": No space left on device";
         }},
        {"FIFO at an output name",
         [](const Folders& f) {
             // p1.lrc is written before the FIFO at p2.lrc is met, and the run must name it as a
             // FIFO rather than wait for a reader.
             EXPECT_EQ(::mkfifo((f.out / "p2.lrc").c_str(), 0600), 0);
             return f.args();
         },
         [](const Folders& f) {
             return "cannot write " + quoted(f.out / "p2.lrc") + ": it is a FIFO";
         }},
        {"output that is the input",
         [](const Folders& f) {
             // The output and the input are one file through a hard link, so the run must see that
             // they are the same file even though the names differ.
             fs::create_hard_link(f.input(), f.out / "p1.lrc");
             return f.args();
         },
         [](const Folders& f) {
             return "cannot create " + quoted(f.out / "p1.lrc") + ": it is the input file";
         }},
    };
    for (const DetailCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new temporary folder for each case, removed when the iteration ends.
        const TempFolder temp;
        const Folders folders{temp.path() / "work", temp.path() / "out", temp.path() / "scratch"};
        for (const fs::path& folder : {folders.work, folders.out, folders.scratch})
            fs::create_directory(folder);
        // Written before prepare so each case starts from the same input and changes only what it
        // needs.
        writeFile(folders.input(), kLyrics);
        const std::vector<std::string> args = c.prepare(folders);
        std::ostringstream out;
        std::ostringstream err;

        // The second argument hands run its scratch folder, so the scratch files land in scratch/,
        // where the cases plant their faults.
        const ExitCode code = run(
            args, [&folders] { return folders.scratch; }, out, err);

        EXPECT_EQ(code, ExitCode::JobFailed);
        // A failed job writes nothing to standard output.
        EXPECT_EQ(out.str(), "");
        // Standard error holds exactly two lines: the general failure message, then the program
        // name and the case's detail.
        const std::string head = std::string(messages::kJobFailed) + "\ntesmoro-split: ";
        EXPECT_EQ(err.str(), head + c.detail(folders) + "\n");
    }
}

}  // namespace
}  // namespace tesmoro::cli
