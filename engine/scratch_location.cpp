#include "engine/scratch_location.h"

#include <cstdlib>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tesmoro {

namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

ScratchEnvironment ScratchEnvironment::fromProcess() {
    return {environmentValue("XDG_CACHE_HOME"), environmentValue("HOME")};
}

bool mayWriteTo(const std::filesystem::path& folder) {
#if defined(__unix__) || defined(__APPLE__)
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
#else
    std::error_code error;
    return std::filesystem::is_directory(folder, error);
#endif
}

std::filesystem::path chooseScratchDirectory(
    const std::filesystem::path& programDirectory,
    const std::function<bool(const std::filesystem::path&)>& mayWrite,
    const ScratchEnvironment& environment) {
    if (mayWrite(programDirectory))
        return programDirectory;

    // An installed program's folder (/usr/bin) is not the user's to write: use a
    // private cache folder of the user's instead, never a shared one such as /tmp.
    std::filesystem::path cache;
    if (!environment.xdgCacheHome.empty() && environment.xdgCacheHome.front() == '/') {
        cache = environment.xdgCacheHome;
    } else if (!environment.home.empty()) {
        cache = std::filesystem::path(environment.home) / ".cache";
    } else {
        return programDirectory;
    }
    const std::filesystem::path folder = cache / "tesmoro";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(cache, error);
#if defined(__unix__) || defined(__APPLE__)
        // Made private from the start, with no moment in which others could look in.
        ::mkdir(folder.c_str(), 0700);
#else
        std::filesystem::create_directory(folder, error);
#endif
        if (!std::filesystem::is_directory(folder, error))
            return programDirectory;
    }
    return folder;
}

std::filesystem::path executableDirectory(const char* argv0) {
    std::error_code error;
#if defined(__linux__)
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return self.parent_path();
#endif
    std::filesystem::path fallback =
        std::filesystem::absolute(argv0 == nullptr ? "" : argv0, error);
    return fallback.parent_path();
}

}  // namespace tesmoro
