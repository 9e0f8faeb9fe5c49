// No entry lost, doubled or moved: over all output files of a split, every tag of the
// input appears exactly once, and its time in the file plus the start of the file's
// segment gives back its time in the input. Inputs are generated from fixed seeds, in
// every tag layout, encoding and line end the program reads.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/entry_table.h"
#include "engine/messages.h"
#include "engine/split_job.h"
#include "tests/faults/fault_support.h"
#include "tests/faults/generated_lrc.h"
#include "tests/support/byte_files.h"
#include "tests/support/recording_job_host.h"
#include "tests/support/temp_folder.h"

namespace tesmoro::faults {
namespace {

namespace fs = std::filesystem;
using tesmoro::testing::RecordingJobHost;

// Every segment of these starts at a whole multiple of the length: seconds 0 or a
// divisor of 60, and 2:45, whose limits carry seconds into minutes.
const Interval kIntervals[] = {
    {"0", "2", "0", 120},  {"0", "2", "30", 150}, {"0", "5", "0", 300},
    {"1", "0", "0", 3600}, {"0", "3", "20", 200}, {"0", "2", "45", 165},
};

const Interval& intervalFor(std::uint32_t seed) {
    return kIntervals[seed % std::size(kIntervals)];
}

std::string describe(std::uint32_t seed, const Interval& interval, const GeneratedLrc& lrc) {
    return "seed " + std::to_string(seed) + ", interval " + interval.hours + " h " +
           interval.minutes + " min " + interval.seconds + " s, " + formName(lrc.form) + ", " +
           std::to_string(lrc.entries.size()) + " tags";
}

// The split job as the main window runs it.
TEST(EntryProperty, SplitJobKeepsEveryTagOnceAtItsTime) {
    std::set<LrcForm> forms;
    bool millisecondTags = false;
    for (std::uint32_t seed = 1; seed <= 80; ++seed) {
        const Interval& interval = intervalFor(seed);
        const GeneratedLrc lrc = generateLrc(seed, {interval.lengthSeconds, 0, ""});
        forms.insert(lrc.form);
        millisecondTags = millisecondTags || lrc.millisecondTags;
        SCOPED_TRACE(describe(seed, interval, lrc));
        const TempFolder folder;
        fs::create_directory(folder / "program");
        fs::create_directory(folder / "out");
        writeFile(folder / "in.lrc", lrc.bytes);

        RecordingJobHost host(folder / "program");
        const SplitSettings settings{(folder / "in.lrc").string(),
                                     folder.folderText() + "out/",
                                     "p",
                                     interval.hours,
                                     interval.minutes,
                                     interval.seconds};
        const JobReport report = SplitJob(host).run(SplitRequest{.settings = settings});
        EXPECT_EQ(report.outcome, JobOutcome::Completed);

        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, messages::kJobCompleted);
        const SegmentFiles files =
            readSegmentFiles(folder / "out", "p", lrc.form, interval.lengthSeconds);
        EXPECT_EQ(files.problems, std::vector<std::string>{});
        EXPECT_TRUE(sameEntries(files.entries, lrc.entries));
        EXPECT_EQ(static_cast<int>(report.pieces.size()), files.fileCount);
        EXPECT_TRUE(fs::is_empty(folder / "program"));
        EXPECT_EQ(readFile(folder / "in.lrc"), lrc.bytes);
    }
    // The seeds reach every form the program reads, and millisecond tags.
    EXPECT_EQ(forms.size(), 4u);
    EXPECT_TRUE(millisecondTags);
}

using EntryPropertyProgram = ProgramFolder;

TEST_F(EntryPropertyProgram, SplitProgramKeepsEveryTagOnceAtItsTime) {
    for (std::uint32_t seed = 1001; seed <= 1006; ++seed) {
        const Interval& interval = intervalFor(seed);
        const GeneratedLrc lrc = generateLrc(seed, {interval.lengthSeconds, 0, ""});
        SCOPED_TRACE(describe(seed, interval, lrc));
        clearFolders();
        placeInput(lrc.bytes);

        expectJobCompleted(split({"-o", outArg(), "-p", "song", "-H", interval.hours, "-M",
                                  interval.minutes, "-S", interval.seconds, "song.lrc"}));

        const SegmentFiles files =
            readSegmentFiles(out(), "song", lrc.form, interval.lengthSeconds);
        EXPECT_EQ(files.problems, std::vector<std::string>{});
        EXPECT_TRUE(sameEntries(files.entries, lrc.entries));
        EXPECT_EQ(scratchNames(), kNoNames);
        expectInputUnchanged();
    }
}

}  // namespace
}  // namespace tesmoro::faults
