// Temporary folders and byte-exact file comparison for the command-line tests.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tesmoro::cli::testing {

/// A fresh, empty folder that is removed with everything in it at destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, std::string_view bytes);

/// Names of the regular files directly in `folder`.
std::set<std::string> fileNames(const std::filesystem::path& folder);

/// Success when both are equal; otherwise the first differing offset and the bytes
/// around it in hex for both sides.
::testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected);

/// Every file of `expectedFolder` has a byte-equal twin in `actualFolder`, and
/// `actualFolder` holds no other file apart from those named in `ignored`.
void expectSameFiles(const std::filesystem::path& actualFolder,
                     const std::filesystem::path& expectedFolder,
                     const std::set<std::string>& ignored = {});

/// tests/data/cli/<relative>
std::filesystem::path cliData(const std::string& relative);

}  // namespace tesmoro::cli::testing
