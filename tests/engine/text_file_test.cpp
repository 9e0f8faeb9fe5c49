#include "engine/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

using testing::TempFolder;

// Exit statuses of the child below.
constexpr int kFailedAsTooLarge = 0;
constexpr int kFailedOtherwise = 1;
constexpr int kWroteEverything = 2;

// In a child, so the limit and the signal's handling stay out of the test process: a
// file-size limit makes the writer fail as "File too large", and the child lives on to
// tell which way it went.
TEST(TextFileWriter, FailsAsFileTooLargePastTheSizeLimit) {
    TempFolder folder;
    const std::filesystem::path path = folder / "p1.lrc";
    const std::string line(300, 'x');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        failWritesPastTheSizeLimit();
        const rlimit limit{100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(kFailedOtherwise);
        try {
            TextFileWriter writer(path);
            writer.writeLine(line);
            writer.close();
        } catch (const JobFailure& failure) {
            const bool tooLarge = failure.facts().kind == FailureKind::WriteFile &&
                                  failure.facts().systemError == EFBIG;
            ::_exit(tooLarge ? kFailedAsTooLarge : kFailedOtherwise);
        }
        ::_exit(kWroteEverything);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kFailedAsTooLarge);
    // What fitted below the limit stays.
    EXPECT_EQ(std::filesystem::file_size(path), 100u);
}

}  // namespace
}  // namespace tesmoro
