// A set of files, each compared by identity where it exists and by its normalised path
// otherwise: the inputs no piece may replace, and the files a run has written so far.
#pragma once

#include <filesystem>
#include <set>
#include <utility>
#include <vector>

namespace tesmoro {

/// Whether two paths name the same file: by identity (device and inode) where both
/// exist, else by their paths made absolute, with links resolved as far as they exist
/// and "." and ".." taken out.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

/// `path` absolute, with its links resolved as far as the path exists and "." and ".."
/// taken out; the path as given when even that fails.
std::filesystem::path normalisedPath(const std::filesystem::path& path);

class FileSet {
public:
    /// Adds `path`: its identity when it exists now, and its normalised path.
    void add(const std::filesystem::path& path);
    /// Whether `path` is a file of the set: the same file by identity, or the same
    /// normalised path, even when what is there now is another file.
    bool holds(const std::filesystem::path& path) const;
    /// Every path added, in order.
    std::vector<std::filesystem::path> paths() const;

private:
    // Sets, so that a run of thousands of pieces asks in little time for each.
    std::vector<std::filesystem::path> m_paths;
    std::set<std::filesystem::path> m_normalised;
    std::set<std::pair<unsigned long long, unsigned long long>> m_identities;  // device, inode
};

}  // namespace tesmoro
