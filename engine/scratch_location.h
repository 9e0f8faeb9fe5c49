// Where the split keeps its scratch files: the program's own folder when the user may
// write there, otherwise a private per-user cache folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace tesmoro {

struct ScratchEnvironment {
    std::string xdgCacheHome;  // $XDG_CACHE_HOME, empty when unset
    std::string home;          // $HOME, empty when unset
    static ScratchEnvironment fromProcess();
};

/// True when the current user may create files in `folder`.
bool mayWriteTo(const std::filesystem::path& folder);

/// `programDirectory` when `mayWrite` says so for it; otherwise $XDG_CACHE_HOME/tesmoro
/// (by default ~/.cache/tesmoro), created with mode 0700 when missing. Falls back to
/// `programDirectory` when no per-user folder can be made, so the split then fails in
/// the ordinary way.
std::filesystem::path chooseScratchDirectory(
    const std::filesystem::path& programDirectory,
    const std::function<bool(const std::filesystem::path&)>& mayWrite = mayWriteTo,
    const ScratchEnvironment& environment = ScratchEnvironment::fromProcess());

/// The folder that holds the running executable (`argv0` is the fallback when the
/// system cannot tell).
std::filesystem::path executableDirectory(const char* argv0);

}  // namespace tesmoro
