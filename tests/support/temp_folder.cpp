/*
 * Creates a folder with a random unique name under the system temporary directory and removes it,
 * with all its contents, on destruction.
 */
#include "tests/support/temp_folder.h"

#include <random>
#include <system_error>

namespace tesmoro::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::random_device seed;
    std::mt19937_64 generator(seed());
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        m_path = base / ("tesmoro-test-" + std::to_string(generator()));
        // create_directory gives false when the name already exists, so the loop draws another
        // number.
        if (fs::create_directory(m_path))
            return;
    }
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

}  // namespace tesmoro::testing
