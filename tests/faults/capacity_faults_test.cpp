// The real tesmoro-split at its two limits: the entry table holds 5000 entries, and
// the output file number is 16-bit, so a split stops after file 32767.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/faults/fault_support.h"
#include "tests/faults/generated_lrc.h"

namespace tesmoro::faults {
namespace {

namespace fs = std::filesystem;

using Capacity = ProgramFolder;

std::string twoDigits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

struct CapacityCase {
    const char* name;
    int lines;
    int tagsPerLine;
    bool completes;
    int failingLine;  // the input line of the 5001st tag (after the title line)
};

TEST_F(Capacity, FiveThousandEntriesFitAndOneMoreFailsWithoutOutput) {
    const CapacityCase cases[] = {
        {"5000 lines of one tag", 5000, 1, true, 0},
        {"1250 lines of four tags", 1250, 4, true, 0},
        {"5001 lines of one tag", 5001, 1, false, 5002},
        {"1667 lines of three tags", 1667, 3, false, 1668},
        {"3000 lines of two tags", 3000, 2, false, 2502},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        // Entry k sits at k seconds; each line has its own text.
        std::string lyrics = "[ti:Capacity]\r\n";
        std::vector<Entry> entries;
        int k = 0;
        for (int line = 0; line < c.lines; ++line) {
            const std::string text = "line " + std::to_string(line);
            for (int t = 0; t < c.tagsPerLine; ++t, ++k) {
                lyrics += "[" + twoDigits(k / 60) + ":" + twoDigits(k % 60) + ".00]";
                entries.push_back({std::int64_t{k} * 100, text});
            }
            lyrics += text + "\r\n";
        }
        placeInput(lyrics);

        const ProcessResult result =
            split({"-o", outArg(), "-p", "p", "-M", "2", m_inputPath.string()});

        if (c.completes) {
            expectJobCompleted(result);
            EXPECT_EQ(scratchNames(), kNoNames);
            const SegmentFiles files = readSegmentFiles(out(), "p", LrcForm::Gbk, 120);
            EXPECT_EQ(files.problems, std::vector<std::string>{});
            EXPECT_TRUE(sameEntries(files.entries, entries));
        } else {
            expectJobFailed(result, "'" + m_inputPath.string() + "', line " +
                                        std::to_string(c.failingLine) + ": more than 5000 entries");
            EXPECT_EQ(outputNames(), kNoNames);
            // The first 5000 records were written, and the 5001st never was.
            EXPECT_EQ(scratchNames(), kBothScratchFiles);
            const std::string records = readFile(bin() / "lrccon.tmp");
            std::size_t lineEnds = 0;
            for (std::size_t at = records.find("\r\n"); at != std::string::npos;
                 at = records.find("\r\n", at + 2)) {
                ++lineEnds;
            }
            EXPECT_EQ(lineEnds, 4u * 5000u);
            // The 5000th record carries the text of its own line.
            EXPECT_TRUE(
                records.ends_with("\r\nline " + std::to_string(4999 / c.tagsPerLine) + "\r\n"));
            EXPECT_EQ(readFile(bin() / "lrccon2.tmp"), "");
        }
        expectInputUnchanged();
    }
}

/// A fresh folder in memory (/dev/shm) when the system has one, for the many files.
class MemoryFolder {
public:
    MemoryFolder() {
        std::error_code error;
        fs::path base = "/dev/shm";
        if (!fs::is_directory(base, error) || ::access(base.c_str(), W_OK) != 0)
            base = fs::temp_directory_path();
        std::random_device seed;
        do {
            m_path = base / ("tesmoro-faults-" + std::to_string(seed()));
        } while (!fs::create_directory(m_path));
    }
    ~MemoryFolder() {
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    MemoryFolder(const MemoryFolder&) = delete;
    MemoryFolder& operator=(const MemoryFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Minutes are 16-bit as well, so no entry lies 32768 two-minute segments away. A
// segment of 0.001 hours (3.6 s) gets there: file 32767 covers 1965.96 to 1966.02
// minutes, so an entry at 1966 minutes is the last that fits and one at 2000 needs
// file 32768.
TEST_F(Capacity, SplitStopsAfterFile32767) {
    const MemoryFolder output;
    const std::string folder = output.path().string() + "/";
    std::set<std::string> allFiles;
    for (int n = 1; n <= 32767; ++n)
        allFiles.insert("p" + std::to_string(n) + ".lrc");
    const std::vector<std::string> interval = {"-H", "0.001", "-M", "0"};

    {
        SCOPED_TRACE("the last entry in file 32767");
        placeInput("[00:00.50]first\r\n[32:46:00.00]last\r\n");
        std::vector<std::string> args = {"-o", folder, "-p", "p"};
        args.insert(args.end(), interval.begin(), interval.end());
        args.push_back(m_inputPath.string());
        expectJobCompleted(split(args));
        EXPECT_TRUE(entryNames(output.path()) == allFiles);
        EXPECT_EQ(readFile(output.path() / "p1.lrc"), "[00:00.50]first\r\n");
        // 3.6 s pieces: file 32767 starts at 32:45:57.60.
        EXPECT_EQ(readFile(output.path() / "p32767.lrc"), "[00:02.40]last\r\n");
        EXPECT_EQ(scratchNames(), kNoNames);
        expectInputUnchanged();
    }
    for (const std::string& name : allFiles)
        fs::remove(output.path() / name);
    {
        SCOPED_TRACE("the last entry needs file 32768");
        placeInput("[00:00.50]first\r\n[33:20:00.00]late\r\n");
        std::vector<std::string> args = {"-o", folder, "-p", "p"};
        args.insert(args.end(), interval.begin(), interval.end());
        args.push_back(m_inputPath.string());
        expectJobFailed(split(args), "cannot create '" + folder +
                                         "p32768.lrc': output file numbers end at 32767");
        const std::set<std::string> written = entryNames(output.path());
        EXPECT_TRUE(written == allFiles)
            << written.size() << " files; p32768.lrc: " << written.count("p32768.lrc")
            << ", p-32768.lrc: " << written.count("p-32768.lrc");
        EXPECT_EQ(readFile(output.path() / "p1.lrc"), "[00:00.50]first\r\n");
        EXPECT_EQ(readFile(output.path() / "p32767.lrc"), "");
        EXPECT_EQ(scratchNames(), kBothScratchFiles);
        EXPECT_EQ(readFile(bin() / "lrccon.tmp"),
                  "00\r\n00\r\n50\r\nfirst\r\n 2000 \r\n00\r\n00\r\nlate\r\n");
        expectInputUnchanged();
    }
}

}  // namespace
}  // namespace tesmoro::faults
