// A fixture that runs a private copy of the built tesmoro-split: its scratch files land
// beside the copy, so each test sees only its own lrccon.tmp and lrccon2.tmp, and tests
// may run in parallel.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace tesmoro::testing {

inline constexpr const char* kProgramName = "tesmoro-split";

/// The unprivileged user that runs the program where the tests run as root, whom
/// permission bits would not stop.
inline constexpr uid_t kNobody = 65534;

/// Long enough for any split of the tests; only a program that blocks meets it.
inline constexpr std::chrono::seconds kDeadline{30};

// What a folder may hold besides the program, to compare with scratchNames().
extern const std::set<std::string> kNoNames;
extern const std::set<std::string> kBothScratchFiles;

/// Copies the built program into `folder` (runnable by every user) and gives the copy's
/// path.
std::filesystem::path copyProgram(const std::filesystem::path& folder);

/// bin/ holds the program copy and its scratch files, work/ is the working folder and
/// holds the input, out/ is the output folder, capture/ takes both output streams.
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override;

    std::filesystem::path bin() const { return m_temp / "bin"; }
    std::filesystem::path work() const { return m_temp / "work"; }
    std::filesystem::path out() const { return m_temp / "out"; }
    std::filesystem::path capture() const { return m_temp / "capture"; }
    std::filesystem::path program() const { return bin() / kProgramName; }
    /// The output folder as -o takes it, with its trailing separator.
    std::string outArg() const { return out().string() + "/"; }

    /// Writes `bytes` as the input work/`name` (or at `path`) and remembers them, so
    /// expectInputUnchanged() can check the file afterwards.
    std::filesystem::path placeInput(std::string_view bytes, const std::string& name = "song.lrc");
    void placeInputAt(const std::filesystem::path& path, std::string_view bytes);
    /// Copies the file `fixture` to work/`name`; gives the copy's path.
    std::filesystem::path copyInput(const std::filesystem::path& fixture,
                                    const std::string& name = "song.lrc") const;
    void expectInputUnchanged() const;

    ProcessResult split(const std::vector<std::string>& args) const;
    ProcessResult splitAs(uid_t user, const std::vector<std::string>& args) const;
    /// split(), with the program killed if it still runs after `deadline`: for names
    /// on which a regression would block for ever.
    ProcessResult splitWithin(std::chrono::milliseconds deadline,
                              const std::vector<std::string>& args) const;

    /// Empties work/, out/ and bin/ (all but the program) for the next case of a table.
    void clearFolders() const;

    /// Names in bin/ other than the program: what the split left there.
    std::set<std::string> scratchNames() const;
    std::set<std::string> outputNames() const;

    TempFolder m_temp;
    std::filesystem::path m_inputPath;
    std::string m_inputBytes;
};

/// Exit 1, nothing on standard output, and on standard error the failure message and
/// one detail line; `detail` is that line without the program name, when given. The
/// message is `headline` (a messages.h constant), kJobFailed when not given.
void expectJobFailed(const ProcessResult& result, const std::string& detail = {},
                     const char* headline = nullptr);
/// The job completed: exit status 0, the completion message alone on standard output.
void expectJobCompleted(const ProcessResult& result);

}  // namespace tesmoro::testing
