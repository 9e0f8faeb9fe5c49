#include "audio/piece_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>
#include <system_error>

#include "engine/job_failure.h"

namespace tesmoro::audio {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHiddenStart = ".tesmoro-";
constexpr std::string_view kHiddenEnd = ".part";
constexpr int kNameAttempts = 100;
constexpr const char* kReplaced = "its temporary file was replaced while it was written";

// ".tesmoro-" and 8 random hex digits and ".part": 22 bytes, so that any piece name
// the file system takes also works when pieces need hidden names.
std::string hiddenName() {
    static std::mt19937 random(std::random_device{}());
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random()));
    return std::string(kHiddenStart) + digits + std::string(kHiddenEnd);
}

bool isHex(std::string_view text) {
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return !text.empty();
}

bool isHiddenName(std::string_view name) {
    return name.size() == kHiddenStart.size() + 8 + kHiddenEnd.size() &&
           name.starts_with(kHiddenStart) && name.ends_with(kHiddenEnd) &&
           isHex(name.substr(kHiddenStart.size(), 8));
}

// The older form: "." + piece name + "." + 16 hex digits + ".part", the piece name
// being stem + a number + extension (".talk12.mp3.0123456789abcdef.part").
bool isOlderHiddenName(std::string_view name, std::string_view stem, std::string_view extension) {
    constexpr std::size_t kRandom = 16;
    if (name.size() < 1 + stem.size() + 1 + extension.size() + 1 + kRandom + kHiddenEnd.size())
        return false;
    if (!name.starts_with('.') || !name.ends_with(kHiddenEnd))
        return false;
    std::string_view rest = name.substr(1, name.size() - 1 - kHiddenEnd.size());
    if (!isHex(rest.substr(rest.size() - kRandom)) || rest[rest.size() - kRandom - 1] != '.')
        return false;
    rest = rest.substr(0, rest.size() - kRandom - 1);
    if (!rest.starts_with(stem) || !rest.ends_with(extension))
        return false;
    const std::string_view number =
        rest.substr(stem.size(), rest.size() - stem.size() - extension.size());
    return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
}

bool sameFile(const struct stat& a, dev_t device, ino_t inode) {
    return a.st_dev == device && a.st_ino == inode;
}

std::string procPath(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// Whether /proc gives this descriptor's file under its own path: what linkat needs to
// give an unnamed file a name.
bool procNames(int descriptor, dev_t device, ino_t inode) {
    struct stat status {};
    return ::stat(procPath(descriptor).c_str(), &status) == 0 && sameFile(status, device, inode);
}

void closeQuietly(int& descriptor) {
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

// Removes `name` when it is a regular file that no one holds locked: a run writing it
// holds the lock until the file has its final name.
void removeIfUnlocked(int folder, const char* name) {
    const int descriptor =
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    struct stat status {};
    struct stat atName {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, name, &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(atName, status.st_dev, status.st_ino)) {
        ::unlinkat(folder, name, 0);
    }
    ::close(descriptor);
}

}  // namespace

// ---------------------------------------------------------------- the folder

OutputFolder::OutputFolder(const fs::path& firstPiece, PieceCreation creation)
    : m_creation(creation) {
    const fs::path folder = firstPiece.has_parent_path() ? firstPiece.parent_path() : ".";
    m_descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_descriptor < 0) {
        throw JobFailure({.kind = FailureKind::WriteAudio,
                          .path = firstPiece.string(),
                          .reason = std::generic_category().message(errno)});
    }
}

OutputFolder::~OutputFolder() {
    ::close(m_descriptor);
}

void OutputFolder::removeLeftovers(const std::string& stem, const std::string& extension) const {
    const int listing = ::openat(m_descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (isHiddenName(name) || isOlderHiddenName(name, stem, extension))
            removeIfUnlocked(m_descriptor, entry->d_name);
    }
    ::closedir(entries);
}

// ---------------------------------------------------------------- one piece

PieceFile::PieceFile(OutputFolder& folder, const fs::path& finalPath)
    : m_folder(folder), m_final(finalPath), m_finalName(finalPath.filename().string()) {
    // With a name too long for the file system, nothing could put the piece in place:
    // fail before writing it.
    struct stat status {};
    if (::fstatat(folder.descriptor(), m_finalName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENAMETOOLONG) {
        fail(ENAMETOOLONG);
    }
    if (folder.creation() == PieceCreation::Unnamed) {
        createUnnamed();
        if (m_descriptor >= 0)
            return;
    }
    int error = 0;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        if (createNamed(error))
            return;
        if (error != EEXIST)
            break;
    }
    fail(error);
}

PieceFile::~PieceFile() {
    if (!m_temporaryName.empty() && stillOurs(m_temporaryName))
        ::unlinkat(m_folder.descriptor(), m_temporaryName.c_str(), 0);
    closeQuietly(m_descriptor);
}

void PieceFile::createUnnamed() {
    const int descriptor =
        ::openat(m_folder.descriptor(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        // File systems without O_TMPFILE say so in one of these ways; another failure
        // (a full disk) may pass, so the next piece tries again.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            m_folder.makeNamedPieces();
        return;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !procNames(descriptor, status.st_dev, status.st_ino)) {
        ::close(descriptor);
        m_folder.makeNamedPieces();
        return;
    }
    m_descriptor = descriptor;
    m_device = status.st_dev;
    m_inode = status.st_ino;
    m_unnamed = true;
    // Locked before it has any name, so that no other run ever finds it unlocked.
    ::flock(m_descriptor, LOCK_EX | LOCK_NB);
}

bool PieceFile::createNamed(int& error) {
    const std::string name = hiddenName();
    const int descriptor =
        ::openat(m_folder.descriptor(), name.c_str(),
                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = errno;
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        error = errno;
        ::unlinkat(m_folder.descriptor(), name.c_str(), 0);
        ::close(descriptor);
        return false;
    }
    m_descriptor = descriptor;
    m_device = status.st_dev;
    m_inode = status.st_ino;
    m_temporaryName = name;
    // Another run that cleans up may have found the new file before the lock was taken,
    // and removed it: then this name is no longer ours, and another is tried. Where the
    // file system has no locks, no run removes anything, so going on is safe.
    const bool lockedByOther =
        ::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (lockedByOther || !stillOurs(name)) {
        m_temporaryName.clear();
        closeQuietly(m_descriptor);
        error = EEXIST;
        return false;
    }
    return true;
}

bool PieceFile::stillOurs(const std::string& name) const {
    struct stat status {};
    return ::fstatat(m_folder.descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(status, m_device, m_inode);
}

fs::path PieceFile::readPath() const {
    if (m_unnamed || procNames(m_descriptor, m_device, m_inode))
        return procPath(m_descriptor);
    return m_final.parent_path() / m_temporaryName;
}

void PieceFile::sync() {
    if (::fsync(m_descriptor) != 0)
        fail(errno);
}

void PieceFile::linkToTemporaryName() {
    const std::string source = procPath(m_descriptor);
    int error = 0;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = hiddenName();
        if (::linkat(AT_FDCWD, source.c_str(), m_folder.descriptor(), name.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            m_temporaryName = name;
            return;
        }
        error = errno;
        if (error != EEXIST)
            break;
    }
    fail(error);
}

void PieceFile::publish() {
    if (m_unnamed)
        linkToTemporaryName();
    // A name of ours replaced by something else (a link) is never renamed into place.
    if (!stillOurs(m_temporaryName)) {
        m_temporaryName.clear();
        fail(kReplaced);
    }
    const int folder = m_folder.descriptor();
    if (::renameat(folder, m_temporaryName.c_str(), folder, m_finalName.c_str()) != 0)
        fail(errno);
    m_temporaryName.clear();
    const bool placed = stillOurs(m_finalName);
    const int closed = ::close(m_descriptor);
    const int error = errno;
    m_descriptor = -1;
    // The file under the final name must be whole: a close that fails may have lost data.
    if (closed != 0) {
        if (placed)
            ::unlinkat(folder, m_finalName.c_str(), 0);
        fail(error);
    }
    if (!placed)
        fail(kReplaced);
}

void PieceFile::fail(int error) const {
    fail(std::generic_category().message(error));
}

void PieceFile::fail(const std::string& reason) const {
    throw JobFailure({.kind = FailureKind::WriteAudio, .path = m_final.string(), .reason = reason});
}

}  // namespace tesmoro::audio
