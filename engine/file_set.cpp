/*
 * Tells files apart by device and inode where stat succeeds, and by normalised path where it does
 * not. FileSet keeps every added path in order, plus two sets filled at add time: the normalised
 * paths and the identities of the paths that existed then. holds() asks the identity set first and
 * the path set second. An identity is taken only when a path is added, so a file created later at
 * an added path is found by its path alone.
 */
#include "engine/file_set.h"

#include <sys/stat.h>

#include <system_error>

namespace tesmoro {

namespace {

struct Identity {
    bool known = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
};

// stat follows links, so a link has the identity of its target; a failed stat gives known false
// rather than device and inode zero.
Identity identityOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {true, static_cast<unsigned long long>(info.st_dev),
            static_cast<unsigned long long>(info.st_ino)};
}

}  // namespace

std::filesystem::path normalisedPath(const std::filesystem::path& path) {
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists; on error this falls back to
    // absolute, and then to the path as given.
    std::filesystem::path absolute = std::filesystem::weakly_canonical(path, error);
    if (!error)
        return absolute.lexically_normal();
    absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal();
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    const Identity first = identityOf(a);
    const Identity second = identityOf(b);
    // Identity decides only when both exist: an output not yet created is compared with an input
    // by path.
    if (first.known && second.known)
        return first.device == second.device && first.inode == second.inode;
    return normalisedPath(a) == normalisedPath(b);
}

void FileSet::add(const std::filesystem::path& path) {
    m_paths.push_back(path);
    m_normalised.insert(normalisedPath(path));
    // A path that does not exist yet is recorded by its normalised path only.
    if (const Identity identity = identityOf(path); identity.known)
        m_identities.insert({identity.device, identity.inode});
}

bool FileSet::holds(const std::filesystem::path& path) const {
    // An empty set answers without a stat or a normalisation.
    if (m_paths.empty())
        return false;
    if (const Identity identity = identityOf(path);
        identity.known && m_identities.contains({identity.device, identity.inode})) {
        return true;
    }
    return m_normalised.contains(normalisedPath(path));
}

std::vector<std::filesystem::path> FileSet::paths() const {
    return m_paths;
}

}  // namespace tesmoro
