/*
 * Finds the running program's folder through /proc/self/exe on Linux, else from argv0 made
 * absolute.
 */
#include "engine/scratch_location.h"

#include <system_error>

namespace tesmoro {

std::filesystem::path executableDirectory(const char* argv0) {
    std::error_code error;
#if defined(__linux__)
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return self.parent_path();
#endif
    // Reached off Linux, or when that link cannot be read.
    std::filesystem::path fallback =
        std::filesystem::absolute(argv0 == nullptr ? "" : argv0, error);
    return fallback.parent_path();
}

}  // namespace tesmoro
