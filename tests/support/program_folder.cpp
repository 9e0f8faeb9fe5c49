/*
 * Gives each test its own temporary tree, runs a private copy of the program there, and checks
 * what the program printed and left behind. SetUp has to run before anything else here, because it
 * creates bin/, work/, out/ and capture/ and puts the program copy in bin/. placeInput and
 * placeInputAt remember the input's path and bytes, and expectInputUnchanged later compares the
 * file on disk against them. clearFolders resets the tree between the cases of a table and keeps
 * the program copy.
 */
#include "tests/support/program_folder.h"

#include <algorithm>
#include <cstddef>

#include "engine/messages.h"
#include "engine/scratch_files.h"
#include "tests/support/byte_files.h"
#include "tests/support/same_bytes.h"

namespace tesmoro::testing {

namespace fs = std::filesystem;

const std::set<std::string> kNoNames;
const std::set<std::string> kBothScratchFiles = {kScratchName, kSecondScratchName};

fs::path copyProgram(const fs::path& folder) {
    const fs::path copy = folder / kProgramName;
    // copy_file with default options throws when the target already exists, so each folder can
    // take the copy only once.
    fs::copy_file(TESMORO_SPLIT_BINARY, copy);
    // The owner gets every bit and group and others get read and execute, so a run as another user
    // such as kNobody can still start the copy.
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return copy;
}

void ProgramFolder::SetUp() {
    for (const fs::path& folder : {bin(), work(), out(), capture()})
        fs::create_directory(folder);
    copyProgram(bin());
}

fs::path ProgramFolder::placeInput(std::string_view bytes, const std::string& name) {
    placeInputAt(work() / name, bytes);
    return m_inputPath;
}

void ProgramFolder::placeInputAt(const fs::path& path, std::string_view bytes) {
    writeFile(path, bytes);
    m_inputPath = path;
    // The bytes are stored as an owned string, because the viewed text need not outlive this call.
    m_inputBytes = std::string(bytes);
}

fs::path ProgramFolder::copyInput(const fs::path& fixture, const std::string& name) const {
    fs::copy_file(fixture, work() / name);
    return work() / name;
}

void ProgramFolder::expectInputUnchanged() const {
    // A fatal assertion returns at once, so the checks below never run when no input was recorded.
    ASSERT_FALSE(m_inputPath.empty());
    // symlink_status does not follow links, so an input that was replaced by a symbolic link fails
    // here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_inputPath))) << m_inputPath;
    EXPECT_TRUE(sameBytes(readFile(m_inputPath), m_inputBytes)) << "input altered: " << m_inputPath;
}

ProcessResult ProgramFolder::split(const std::vector<std::string>& args) const {
    return runProgram({program(), args, work(), capture(), std::nullopt});
}

ProcessResult ProgramFolder::splitAs(uid_t user, const std::vector<std::string>& args) const {
    // This differs from split() only in the user it passes; split() passes none.
    return runProgram({program(), args, work(), capture(), user});
}

ProcessResult ProgramFolder::splitWithin(std::chrono::milliseconds deadline,
                                         const std::vector<std::string>& args) const {
    return finishProgramWithin(startProgram({program(), args, work(), capture(), std::nullopt}),
                               capture(), deadline);
}

void ProgramFolder::clearFolders() const {
    // capture/ is not in this list, so the captured output streams stay.
    for (const fs::path& folder : {work(), out(), bin()}) {
        // Give back search and write permission that a case took away.
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            // Each folder is given permission as soon as it is reached, before the iterator goes
            // into it. Folders reached through a symlink are skipped, so nothing outside the tree
            // is changed. Owner bits are added to the existing bits, not set over them.
            if (entry.is_directory() && !entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        }
        for (const std::string& name : entryNames(folder)) {
            // Only the program copy in bin/ survives, so the next case runs without copying it
            // again.
            if (folder != bin() || name != kProgramName)
                fs::remove_all(folder / name);
        }
    }
}

std::set<std::string> ProgramFolder::scratchNames() const {
    std::set<std::string> names = entryNames(bin());
    // Erasing a name that is missing does nothing, so a bin/ without the program still gives all
    // of its names.
    names.erase(kProgramName);
    return names;
}

std::set<std::string> ProgramFolder::outputNames() const {
    return entryNames(out());
}

void expectJobFailed(const ProcessResult& result, const std::string& detail, const char* headline) {
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // With the headline "X", head is "X\ntesmoro-split: ", the expected start of standard error.
    const std::string head = std::string(headline != nullptr ? headline : messages::kJobFailed) +
                             "\n" + kProgramName + ": ";
    // A given detail fixes standard error exactly. Without one, only its start and its two
    // newlines are checked, one newline ending each of the two lines.
    if (!detail.empty()) {
        EXPECT_EQ(result.err, head + detail + "\n");
        return;
    }
    EXPECT_TRUE(result.err.starts_with(head)) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
}

void expectJobCompleted(const ProcessResult& result) {
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The completion message must end with a newline and be the only thing on standard output.
    EXPECT_EQ(result.out, std::string(messages::kJobCompleted) + "\n");
    EXPECT_EQ(result.err, "");
}

}  // namespace tesmoro::testing
