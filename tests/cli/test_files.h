// Temporary folders and byte-exact file comparison for the command-line tests.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/same_bytes.h"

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

using tesmoro::testing::sameBytes;

/// Every file of `expectedFolder` has a byte-equal twin in `actualFolder`, and
/// `actualFolder` holds no other file apart from those named in `ignored`.
void expectSameFiles(const std::filesystem::path& actualFolder,
                     const std::filesystem::path& expectedFolder,
                     const std::set<std::string>& ignored = {});

/// tests/data/cli/<relative>
std::filesystem::path cliData(const std::string& relative);

}  // namespace tesmoro::cli::testing
