// A fresh, empty temporary folder per use, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace tesmoro::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    /// The folder as text with a trailing separator, as an output folder box holds it.
    std::string folderText() const { return m_path.string() + "/"; }

private:
    std::filesystem::path m_path;
};

}  // namespace tesmoro::testing
