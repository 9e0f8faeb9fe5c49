// Where the running program lives, which hosts hand to chooseScratchDirectory().
#pragma once

#include <filesystem>

#include "engine/scratch_files.h"  // chooseScratchDirectory, for the hosts that ask here

namespace tesmoro {

/// The folder that holds the running executable (`argv0` is the fallback when the
/// system cannot tell).
std::filesystem::path executableDirectory(const char* argv0);

}  // namespace tesmoro
