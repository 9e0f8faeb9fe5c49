// Opening a file so that only the kinds of file a caller takes are ever used: the open
// never waits (on a FIFO without a writer or reader), and what the name turns out to be
// is checked before a byte is read or written.
#pragma once

#include <filesystem>
#include <string>

#include "engine/job_failure.h"

namespace tesmoro {

/// What a file mode (st_mode) says is at a name that is not a regular file.
SpecialKind specialKindOf(unsigned mode);

/// How openChecked() treats what it finds, and how it fails.
struct OpenRules {
    FailureKind failed;   // the system refused (CreateFile, OpenInput): with its errno
    FailureKind refused;  // not a kind taken here (SpecialFile, InputNotAFile): with `special`
    bool takesDevices = false;  // a device is used like a file (/dev/full is written to)
    bool looksFirst = false;    // refuses by the name before opening: some devices act on it
};

/// Opens `path` with `flags` (O_NONBLOCK and O_CLOEXEC are added; a file made gets mode
/// 0666 less the umask) and returns a descriptor that reads and writes the ordinary,
/// blocking way. Only a regular file is taken, and a device when `rules` says so.
/// Throws JobFailure naming `shownPath`: `rules.refused` with `special` when the
/// descriptor, or the name of an open the system refused, is of another kind (a link
/// refused by O_NOFOLLOW, a FIFO without a reader, a socket; a folder the system refused
/// keeps the system's reason); `rules.failed` with the system's reason otherwise.
int openChecked(const std::filesystem::path& path, int flags, const OpenRules& rules,
                const std::string& shownPath);

}  // namespace tesmoro
