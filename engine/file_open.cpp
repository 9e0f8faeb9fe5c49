#include "engine/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tesmoro {

SpecialKind specialKindOf(unsigned mode) {
    if (S_ISLNK(mode))
        return SpecialKind::SymbolicLink;
    if (S_ISFIFO(mode))
        return SpecialKind::Fifo;
    if (S_ISSOCK(mode))
        return SpecialKind::Socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return SpecialKind::Device;
    if (S_ISDIR(mode))
        return SpecialKind::Folder;
    return SpecialKind::None;
}

namespace {

bool takes(const OpenRules& rules, SpecialKind kind) {
    return kind == SpecialKind::None || (kind == SpecialKind::Device && rules.takesDevices);
}

// What is at `path`, looked at as the open does: a link itself under O_NOFOLLOW, else
// what it leads to. False when nothing can be looked at.
bool lookAt(const std::filesystem::path& path, int flags, struct stat& status) {
    return ((flags & O_NOFOLLOW) != 0 ? ::lstat(path.c_str(), &status)
                                      : ::stat(path.c_str(), &status)) == 0;
}

}  // namespace

int openChecked(const std::filesystem::path& path, int flags, const OpenRules& rules,
                const std::string& shownPath) {
    const auto fail = [&](int systemError) {
        throw JobFailure({.kind = rules.failed, .path = shownPath, .systemError = systemError});
    };
    const auto refuse = [&](SpecialKind kind) {
        throw JobFailure({.kind = rules.refused, .path = shownPath, .special = kind});
    };
    struct stat status {};
    if (rules.looksFirst) {
        if (!lookAt(path, flags, status))
            fail(errno);
        if (!takes(rules, specialKindOf(status.st_mode)))
            refuse(specialKindOf(status.st_mode));
    }
    // O_NONBLOCK keeps a FIFO from holding the split forever: without a reader (or
    // writer) the open fails at once (ENXIO), as it does for a socket, and the name's
    // kind then tells the two cases from an ordinary refusal.
    int descriptor = -1;
    do {
        descriptor = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        const int error = errno;
        if (lookAt(path, flags, status)) {
            const SpecialKind kind = specialKindOf(status.st_mode);
            // "Is a directory" says it as well as we could.
            if (!takes(rules, kind) && kind != SpecialKind::Folder)
                refuse(kind);
        }
        fail(error);
    }
    // A FIFO with a reader opens, but lyrics poured into a pipe are no file: the
    // descriptor is what counts, whatever the name held a moment ago.
    const auto closeAndFail = [&](int systemError) {
        ::close(descriptor);
        fail(systemError);
    };
    if (::fstat(descriptor, &status) != 0)
        closeAndFail(errno);
    if (const SpecialKind kind = specialKindOf(status.st_mode); !takes(rules, kind)) {
        ::close(descriptor);
        refuse(kind);
    }
    // Files and devices are read and written the ordinary, blocking way.
    const int blocking = ::fcntl(descriptor, F_GETFL);
    if (blocking < 0 || ::fcntl(descriptor, F_SETFL, blocking & ~O_NONBLOCK) != 0)
        closeAndFail(errno);
    return descriptor;
}

}  // namespace tesmoro
