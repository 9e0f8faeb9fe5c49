#include "engine/scratch_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/file_open.h"
#include "engine/job_failure.h"

namespace tesmoro {

namespace fs = std::filesystem;

namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Makes `folder` and every missing folder above it, each private (0700) from the start,
// with no moment in which others could look in. Folders that exist keep their mode.
bool makePrivateFolders(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error))
        return true;
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !makePrivateFolders(parent))
        return false;
    // A split running meanwhile may have made it first; what counts is that it is there.
    ::mkdir(folder.c_str(), 0700);
    return fs::is_directory(folder, error);
}

[[noreturn]] void failCreate(const fs::path& path, int systemError) {
    throw JobFailure(
        {.kind = FailureKind::CreateFile, .path = path.string(), .systemError = systemError});
}

// Opens a scratch name for `access` (O_RDWR or O_WRONLY), creating the file but not
// emptying it: it may still be another split's, or the input. A symbolic link at the
// name is not followed (O_NOFOLLOW) and a FIFO cannot block the open; only a regular
// file is taken.
int openScratch(const fs::path& path, int access) {
    return openChecked(path, access | O_CREAT | O_NOFOLLOW,
                       {.failed = FailureKind::CreateFile, .refused = FailureKind::SpecialFile},
                       path.string());
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Empties an opened scratch file, unless it is the input: that is read, never emptied.
void emptyScratch(int descriptor, const fs::path& path, const fs::path& input) {
    struct stat scratch {};
    struct stat inputStatus {};
    if (::fstat(descriptor, &scratch) != 0)
        failCreate(path, errno);
    if (::stat(input.c_str(), &inputStatus) == 0 && sameFile(scratch, inputStatus))
        throw JobFailure({.kind = FailureKind::OutputIsInput, .path = path.string()});
    if (::ftruncate(descriptor, 0) != 0)
        failCreate(path, errno);
}

// Waits for the exclusive lock on an opened "lrccon.tmp"; true when the name still
// refers to the locked file. It does not when the split we waited for deleted the file
// (or something replaced it) meanwhile: the caller then opens the name again.
bool lockScratch(int descriptor, const fs::path& path) {
    while (::flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR)
            failCreate(path, errno);
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(descriptor, &held) != 0)
        failCreate(path, errno);
    if (::lstat(path.c_str(), &named) != 0) {
        if (errno == ENOENT)
            return false;
        failCreate(path, errno);
    }
    return sameFile(held, named);
}

void closeDescriptor(int& descriptor) {
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

}  // namespace

fs::path scratchPath(const fs::path& directory, const std::string& name) {
    constexpr auto separator = fs::path::preferred_separator;
    fs::path::string_type text = directory.native();
    // A root such as "/" already ends in the separator and gets no second one.
    if (!text.empty() && text.back() != separator)
        text += separator;
    return fs::path(text) / name;
}

std::optional<fs::path> executableDirectory(const fs::path& selfLink) {
    std::error_code error;
    const fs::path self = fs::read_symlink(selfLink, error);
    // Only a full path names a folder; anything else would be read from the current one.
    if (error || !self.is_absolute())
        return std::nullopt;
    return self.parent_path();
}

ScratchEnvironment ScratchEnvironment::fromProcess() {
    std::string home = environmentValue("HOME");
    if (home.empty()) {
        // A service or a cron job may run without $HOME; the user still has a home.
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr) {
            home = found->pw_dir;
        }
    }
    return {environmentValue("XDG_CACHE_HOME"), home};
}

bool mayWriteTo(const fs::path& folder) {
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

fs::path chooseScratchDirectory(const std::optional<fs::path>& programDirectory,
                                const std::function<bool(const fs::path&)>& mayWrite,
                                const ScratchEnvironment& environment) {
    if (programDirectory && mayWrite(*programDirectory))
        return *programDirectory;

    // An installed program's folder (/usr/bin) is not the user's to write, and an
    // unknown one is nobody's: use a private cache folder of the user's instead, never
    // a shared one such as /tmp, nor the current folder.
    fs::path cache;
    if (!environment.xdgCacheHome.empty() && environment.xdgCacheHome.front() == '/') {
        cache = environment.xdgCacheHome;
    } else if (!environment.home.empty() && environment.home.front() == '/') {
        cache = fs::path(environment.home) / ".cache";
    } else {
        // The home the system gives users that have none: nothing is made there.
        return programDirectory.value_or("/nonexistent");
    }
    const fs::path folder = cache / "tesmoro";
    if (makePrivateFolders(folder))
        return folder;
    return programDirectory.value_or(folder);
}

/// Reads the records back through the descriptor that wrote them.
class ScratchFiles::DescriptorSource : public ByteSource {
public:
    DescriptorSource(int descriptor, std::string path)
        : m_descriptor(descriptor), m_path(std::move(path)) {}

    std::size_t read(char* into, std::size_t size) override {
        return readDescriptor(m_descriptor, into, size, FailureKind::ReadScratch, m_path);
    }

private:
    int m_descriptor;
    std::string m_path;
};

ScratchFiles::ScratchFiles(const fs::path& directory, const fs::path& input)
    : m_recordsPath(scratchPath(directory, kScratchName)),
      m_secondPath(scratchPath(directory, kSecondScratchName)) {
    try {
        for (;;) {
            m_recordsDescriptor = openScratch(m_recordsPath, O_RDWR);
            if (lockScratch(m_recordsDescriptor, m_recordsPath))
                break;
            closeDescriptor(m_recordsDescriptor);
        }
        emptyScratch(m_recordsDescriptor, m_recordsPath, input);
        m_secondDescriptor = openScratch(m_secondPath, O_WRONLY);
        emptyScratch(m_secondDescriptor, m_secondPath, input);
    } catch (const JobFailure&) {
        closeDescriptor(m_secondDescriptor);
        closeDescriptor(m_recordsDescriptor);
        throw;
    }
    m_records.emplace(m_recordsDescriptor, m_recordsPath.string());
}

ScratchFiles::~ScratchFiles() {
    // The writer goes first: it still writes its buffer to the descriptor.
    m_records.reset();
    closeDescriptor(m_secondDescriptor);
    closeDescriptor(m_recordsDescriptor);
}

void ScratchFiles::finishWriting() {
    if (m_secondDescriptor >= 0) {
        const int descriptor = std::exchange(m_secondDescriptor, -1);
        if (::close(descriptor) != 0 && errno != EINTR) {
            throw JobFailure({.kind = FailureKind::WriteFile,
                              .path = m_secondPath.string(),
                              .systemError = errno});
        }
    }
    m_records->close();
}

ByteSource& ScratchFiles::recordsForReading() {
    finishWriting();
    if (::lseek(m_recordsDescriptor, 0, SEEK_SET) != 0) {
        throw JobFailure({.kind = FailureKind::ReadScratch,
                          .path = m_recordsPath.string(),
                          .systemError = errno});
    }
    if (!m_source)
        m_source = std::make_unique<DescriptorSource>(m_recordsDescriptor, m_recordsPath.string());
    return *m_source;
}

void ScratchFiles::remove() {
    finishWriting();
    // The lock lives on "lrccon.tmp", so "lrccon2.tmp" goes first: once "lrccon.tmp" is
    // gone, the next split may create both names afresh.
    for (const fs::path* path : {&m_secondPath, &m_recordsPath}) {
        if (::unlink(path->c_str()) != 0) {
            throw JobFailure(
                {.kind = FailureKind::DeleteFile, .path = path->string(), .systemError = errno});
        }
    }
    closeDescriptor(m_recordsDescriptor);
}

}  // namespace tesmoro
