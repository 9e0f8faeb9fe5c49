// A Unix socket at a path, as something other than a file at a name the split writes.
#pragma once

#include <filesystem>

namespace tesmoro::testing {

/// Binds a Unix socket to `path` and closes it: the name stays, as a socket. Fails the
/// test (fatally) when it cannot.
void makeSocket(const std::filesystem::path& path);

}  // namespace tesmoro::testing
