/*
 * Reads and writes whole files as raw bytes and compares folders file by file, reporting problems
 * through gtest checks instead of exceptions. expectSameFiles builds on fileNames and readFile: it
 * first compares the sets of regular-file names, then the bytes of each name both folders hold.
 * fileNames follows links, so a link to a regular file counts and a dangling one does not;
 * entryNames keeps every entry.
 */
#include "tests/support/byte_files.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/support/same_bytes.h"

namespace tesmoro::testing {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    // EXPECT rather than ASSERT, so the caller goes on and a stream that did not open yields "".
    EXPECT_TRUE(stream.is_open()) << "cannot read " << file;
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing first flushes the buffer, so a failed final write also shows in the stream state
    // checked next.
    stream.close();
    // A fatal assertion here leaves only writeFile; the calling test goes on unless it checks for
    // the failure.
    ASSERT_TRUE(stream) << "cannot write " << file;
}

std::set<std::string> fileNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file())
            names.insert(entry.path().filename().string());
    }
    return names;
}

std::set<std::string> entryNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

void expectSameFiles(const fs::path& actualFolder, const fs::path& expectedFolder,
                     const std::set<std::string>& ignored) {
    const std::set<std::string> expectedNames = fileNames(expectedFolder);
    std::set<std::string> actualNames;
    for (const std::string& name : fileNames(actualFolder)) {
        // Ignored names are dropped from the actual side only; an ignored name that is also
        // expected still counts as missing.
        if (ignored.count(name) == 0)
            actualNames.insert(name);
    }
    EXPECT_EQ(actualNames, expectedNames);
    for (const std::string& name : expectedNames) {
        SCOPED_TRACE(name);
        // A missing file was already reported by the name comparison above, so it is not read as
        // well.
        if (actualNames.count(name) != 0) {
            EXPECT_TRUE(sameBytes(readFile(actualFolder / name), readFile(expectedFolder / name)));
        }
    }
}

}  // namespace tesmoro::testing
