// The real tesmoro-split on heavy and hostile inputs under a cap on its address space:
// what it holds must follow what it keeps (the longest line, the table's texts), not
// the size of the input. A split that needs more memory than the cap dies and fails
// the case. Sanitizer builds reserve terabytes of address space, so there the cases
// are skipped; tools/bench-heavy.sh measures the same inputs' peaks.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/faults/fault_support.h"

namespace tesmoro::faults {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1024 * 1024;

std::string tag(std::size_t k) {
    const std::size_t t = k % 600000;
    char text[16];
    std::snprintf(text, sizeof text, "[%02zu:%02zu.%02zu]", t / 6000, t / 100 % 60, t % 100);
    return text;
}

std::string tags(std::size_t count) {
    std::string all;
    for (std::size_t k = 0; k < count; ++k)
        all += tag(k);
    return all;
}

// Writes an input in parts, so a large one never sits whole in the test's memory.
using Generator = std::function<void(std::ofstream& out)>;

struct BoundCase {
    const char* name;
    Generator generate;
    std::size_t limitMiB;  // the address space the program may use
    bool completes;
    std::size_t scratchBytes;  // lrccon.tmp left behind by a failed split
    std::size_t outputBytes;   // all outputs of a completed split together
};

class MemoryBound : public ProgramFolder {
protected:
    // The program under `ulimit -v`, which sets RLIMIT_AS before exec.
    ProcessResult splitWithin(std::size_t limitMiB, const std::vector<std::string>& args) const {
        std::vector<std::string> shellArgs = {
            "-c", "ulimit -v " + std::to_string(limitMiB * 1024) + " && exec \"$0\" \"$@\"",
            program().string()};
        shellArgs.insert(shellArgs.end(), args.begin(), args.end());
        return tesmoro::testing::runProgram({"/bin/sh", shellArgs, work(), capture()});
    }

    std::size_t outputBytes() const {
        std::size_t total = 0;
        for (const auto& entry : fs::directory_iterator(out()))
            total += static_cast<std::size_t>(entry.file_size());
        return total;
    }
};

TEST_F(MemoryBound, MemoryFollowsWhatIsKeptNotTheInputSize) {
#ifdef TESMORO_SANITIZED
    GTEST_SKIP() << "a sanitizer reserves far more address space than any cap here";
#endif
    const auto writeRepeated = [](std::ofstream& out, char c, std::size_t count) {
        const std::string block(kMiB, c);
        for (; count >= block.size(); count -= block.size())
            out << block;
        out << block.substr(0, count);
    };
    const std::size_t text100 = 100 * kMiB - 10;
    const BoundCase cases[] = {
        // The line is kept once and its text once more in the table, one after the
        // other: never both at their full size.
        {"one 100 MB line after a tag",
         [&](std::ofstream& out) {
             out << "[00:01.00]";
             writeRepeated(out, 'x', text100);
         },
         140, true, 0, text100 + 12},
        {"one 100 MB line of a bracket and letters",
         [&](std::ofstream& out) {
             out << "[";
             writeRepeated(out, 'a', 100 * kMiB - 1);
         },
         140, true, 0, 0},
        {"190 MB of short lines with 4000 tags",
         [](std::ofstream& out) {
             std::string plain;
             for (int i = 0; i < 700; ++i)
                 plain += "a plain line of lyrics between the tagged ones, as long as many\r\n";
             for (std::size_t k = 0, written = 0; k < 4000 || written < 190 * kMiB; ++k) {
                 if (k < 4000) {
                     const std::string line = tag(k * 100) + "line\r\n";
                     out << line;
                     written += line.size();
                 }
                 out << plain;
                 written += plain.size();
             }
         },
         48, true, 0, 4000 * std::string("[00:00.00]line\r\n").size()},
        // The 5001st record is never written: the scratch file holds 5000.
        {"6000 tags and 20 KB of text",
         [&](std::ofstream& out) {
             out << tags(6000);
             writeRepeated(out, 'z', 20000);
             out << "\r\n";
         },
         64, false, 5000 * (4 + 4 + 4 + 20002), 0},
        {"5000 tags sharing a 10 KB text",
         [&](std::ofstream& out) {
             out << tags(5000);
             writeRepeated(out, 'w', 10000);
             out << "\r\n";
         },
         64, true, 0, 5000 * (10 + 10000 + 2)},
        {"5000 entries of their own",
         [](std::ofstream& out) {
             for (std::size_t k = 0; k < 5000; ++k)
                 out << tag(k * 110) << "line " << k << " of a rather long song\r\n";
         },
         32, true, 0, 0},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        const fs::path input = work() / "song.lrc";
        {
            std::ofstream out(input, std::ios::binary);
            c.generate(out);
            ASSERT_TRUE(out.good());
        }

        const ProcessResult result =
            splitWithin(c.limitMiB, {"-o", outArg(), "-p", "p", "-M", "2", "song.lrc"});

        if (c.completes) {
            expectJobCompleted(result);
            EXPECT_EQ(scratchNames(), kNoNames);
            if (c.outputBytes != 0) {
                EXPECT_EQ(outputBytes(), c.outputBytes);
            }
        } else {
            expectJobFailed(result, "'song.lrc', line 1: more than 5000 entries");
            EXPECT_EQ(outputNames(), kNoNames);
            EXPECT_EQ(fs::file_size(bin() / "lrccon.tmp"), c.scratchBytes);
        }
        fs::remove(input);
    }
}

// A line longer than the memory the program is given fails the split with the usual
// message and "out of memory" as its detail, instead of an abort.
TEST_F(MemoryBound, RunningOutOfMemoryFailsWithADetail) {
#ifdef TESMORO_SANITIZED
    GTEST_SKIP() << "a sanitizer reserves far more address space than any cap here";
#endif
    const fs::path input = work() / "song.lrc";
    {
        std::ofstream out(input, std::ios::binary);
        out << "[00:01.00]";
        const std::string block(kMiB, 'x');
        for (int i = 0; i < 100; ++i)
            out << block;
        ASSERT_TRUE(out.good());
    }

    const ProcessResult result =
        splitWithin(48, {"-o", outArg(), "-p", "p", "-M", "2", "song.lrc"});

    expectJobFailed(result, "out of memory");
}

}  // namespace
}  // namespace tesmoro::faults
