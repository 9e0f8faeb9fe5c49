// Two tesmoro-split processes started at the same moment from one program folder: they
// share the scratch names lrccon.tmp and lrccon2.tmp, yet each must write exactly the
// files it writes alone.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/faults/fault_support.h"
#include "tests/faults/generated_lrc.h"
#include "tests/support/child_process.h"

namespace tesmoro::faults {
namespace {

namespace fs = std::filesystem;

struct Split {
    std::string prefix;
    std::uint32_t seed;
    const char* minutes;
    std::int64_t lengthSeconds;
    GeneratedLrc lrc;
    fs::path folder;  // holds the input, the capture files and the files of a lone run
};

TEST(ConcurrentSplits, TwoSplitsFromOneProgramFolderKeepTheirOwnLyrics) {
    const TempFolder temp;
    const fs::path bin = temp / "bin";
    const fs::path alone = temp / "alone";
    const fs::path out = temp / "out";
    for (const fs::path& folder : {bin, alone, out})
        fs::create_directory(folder);
    const fs::path program = copyProgram(bin);
    const fs::path aloneProgram = copyProgram(alone);

    // Long inputs, so that each split runs for a while and they overlap.
    std::vector<Split> splits = {{"first", 11, "2", 120, {}, temp / "first"},
                                 {"second", 12, "5", 300, {}, temp / "second"}};
    for (Split& s : splits) {
        s.lrc = generateLrc(s.seed, {s.lengthSeconds, 1200, s.prefix + ":"});
        fs::create_directory(s.folder);
        fs::create_directory(s.folder / "files");
        writeFile(s.folder / "in.lrc", s.lrc.bytes);
    }
    const auto arguments = [](const Split& s, const fs::path& outputFolder) {
        return std::vector<std::string>{
            "-o",      outputFolder.string() + "/",   "-p", s.prefix, "-M",
            s.minutes, (s.folder / "in.lrc").string()};
    };

    // Each split alone gives the files to expect; they hold every tag of their input.
    for (const Split& s : splits) {
        SCOPED_TRACE("alone: " + s.prefix);
        expectJobCompleted(
            runProgram({aloneProgram, arguments(s, s.folder / "files"), temp.path(), s.folder}));
        const SegmentFiles files =
            readSegmentFiles(s.folder / "files", s.prefix, s.lrc.form, s.lengthSeconds);
        EXPECT_EQ(files.problems, std::vector<std::string>{});
        EXPECT_TRUE(sameEntries(files.entries, s.lrc.entries));
    }

    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const std::string& name : entryNames(out))
            fs::remove(out / name);

        StartGate gate;
        std::vector<pid_t> children;
        for (const Split& s : splits) {
            children.push_back(
                startProgram({program, arguments(s, out), temp.path(), s.folder}, &gate));
        }
        gate.release();

        std::set<std::string> expectedNames;
        for (std::size_t i = 0; i < splits.size(); ++i) {
            const Split& s = splits[i];
            SCOPED_TRACE(s.prefix);
            expectJobCompleted(finishProgram(children[i], s.folder));
            for (const std::string& name : entryNames(s.folder / "files")) {
                expectedNames.insert(name);
                EXPECT_TRUE(sameBytes(readFile(out / name), readFile(s.folder / "files" / name)))
                    << name;
            }
            EXPECT_EQ(readFile(s.folder / "in.lrc"), s.lrc.bytes);
        }
        EXPECT_EQ(entryNames(out), expectedNames);
        EXPECT_EQ(entryNames(bin), std::set<std::string>{kProgramName});
    }
}

}  // namespace
}  // namespace tesmoro::faults
