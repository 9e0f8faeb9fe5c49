// What the system's lock table says about a file, for tests of splits that wait.
#pragma once

#include <filesystem>

namespace tesmoro::testing {

/// True once /proc/locks shows someone waiting for a lock on `file`.
bool someoneWaitsFor(const std::filesystem::path& file);

}  // namespace tesmoro::testing
