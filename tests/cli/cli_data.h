// Where the command-line tests find their fixture files.
#pragma once

#include <filesystem>
#include <string>

namespace tesmoro::testing {

/// tests/data/cli/<relative>
inline std::filesystem::path cliData(const std::string& relative) {
    return std::filesystem::path(TESMORO_TEST_DATA_DIR) / "cli" / relative;
}

}  // namespace tesmoro::testing
