// Output folder and name prefix derived from an input path; the main window and the
// command line share it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tesmoro {

struct OutputNames {
    std::string folder;  // everything up to and including the last separator, or empty
    std::string prefix;  // the file name without its dot and three-character extension
};

/// For a UTF-8 path that ends in a dot and three characters: the folder and the prefix
/// ("/music/song.lrc" gives "/music/" and "song"; "song.lrc" gives "" and "song").
/// Empty when the path is 4 characters or shorter, does not end in a dot and three
/// characters, or has its last separator inside the extension.
std::optional<OutputNames> deriveOutputNames(
    std::string_view path,
    char separator = static_cast<char>(std::filesystem::path::preferred_separator));

}  // namespace tesmoro
