// Files read and written as bytes, and folders compared file by file.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace tesmoro::testing {

/// Every byte of `file`; a file that cannot be opened fails the test and reads as "".
std::string readFile(const std::filesystem::path& file);

/// Creates or truncates `file` and writes `bytes` to it; fails the test when it cannot.
void writeFile(const std::filesystem::path& file, std::string_view bytes);

/// Names of the regular files directly in `folder`.
std::set<std::string> fileNames(const std::filesystem::path& folder);

/// Every name directly in `folder`, whatever it is (file, folder, symbolic link).
std::set<std::string> entryNames(const std::filesystem::path& folder);

/// Every file of `expectedFolder` has a byte-equal twin in `actualFolder`, and
/// `actualFolder` holds no other file apart from those named in `ignored`.
void expectSameFiles(const std::filesystem::path& actualFolder,
                     const std::filesystem::path& expectedFolder,
                     const std::set<std::string>& ignored = {});

}  // namespace tesmoro::testing
