/*
 * Folder and file helpers for the command-line tests: TempFolder gives each test a fresh folder
 * under the system temp directory and removes it with all its contents, readBytes and writeBytes
 * move raw bytes, and expectSameFiles compares two folders by file names and then byte by byte.
 */
#include "tests/cli/test_files.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <random>

namespace tesmoro::cli::testing {

namespace fs = std::filesystem;

// Draws random names until create_directory returns true, which it does only when it made the
// folder itself, so a name already in use is never taken over.
TempFolder::TempFolder() {
    std::random_device seed;
    std::mt19937_64 generator(seed());
    for (;;) {
        fs::path candidate =
            fs::temp_directory_path() / ("tesmoro-cli-" + std::to_string(generator()));
        if (fs::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

// A file that cannot be opened records a test failure and yields an empty string.
std::string readBytes(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    EXPECT_TRUE(stream.is_open()) << "cannot read " << file;
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.close();
    // Checked after close so that an error while flushing is reported too.
    ASSERT_TRUE(stream) << "cannot write " << file;
}

// Only regular files count; folders in `folder` are skipped, and it does not look into subfolders.
std::set<std::string> fileNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

// Names are compared first; bytes are then compared only for names present on both sides, so a
// missing file is reported once, as a name mismatch.
void expectSameFiles(const fs::path& actualFolder, const fs::path& expectedFolder,
                     const std::set<std::string>& ignored) {
    const std::set<std::string> expectedNames = fileNames(expectedFolder);
    std::set<std::string> actualNames;
    for (const std::string& name : fileNames(actualFolder)) {
        if (ignored.count(name) == 0) {
            actualNames.insert(name);
        }
    }
    EXPECT_EQ(actualNames, expectedNames);
    for (const std::string& name : expectedNames) {
        SCOPED_TRACE(name);
        if (actualNames.count(name) != 0) {
            EXPECT_TRUE(
                sameBytes(readBytes(actualFolder / name), readBytes(expectedFolder / name)));
        }
    }
}

fs::path cliData(const std::string& relative) {
    return fs::path(TESMORO_TEST_DATA_DIR) / "cli" / relative;
}

}  // namespace tesmoro::cli::testing
