// Fuzz target: output folder and prefix derived from arbitrary path bytes.
//
// Input: the first byte picks the separator ("\" for a backslash, "/" for anything
// else), the rest is the path. The names must exist exactly when the path is longer
// than four characters, its fourth last character is "." and no separator stands in
// its last three; then folder + prefix + the last four characters give the path back,
// the folder is empty or ends in the separator, and the prefix holds no separator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/characters.h"
#include "engine/output_naming.h"
#include "fuzz/fuzz_check.h"

namespace {

using tesmoro::TextEncoding;

// Byte offset of each character (UTF-8, malformed bytes alone), plus the end.
std::vector<std::size_t> characterStarts(std::string_view path) {
    std::vector<std::size_t> starts;
    std::size_t offset = 0;
    while (offset < path.size()) {
        starts.push_back(offset);
        offset += tesmoro::characterLength(path.substr(offset), TextEncoding::Utf8);
    }
    starts.push_back(path.size());
    return starts;
}

void checkPath(std::string_view path, char separator) {
    const auto names = tesmoro::deriveOutputNames(path, separator);

    const std::vector<std::size_t> starts = characterStarts(path);
    const std::size_t length = starts.size() - 1;
    // A separator byte is always a character of its own: UTF-8 sequences hold only
    // bytes from 0x80 up, and a malformed byte stands alone.
    bool derivable = length > 4 && path[starts[length - 4]] == '.';
    if (derivable) {
        const std::string_view extension = path.substr(starts[length - 4]);
        derivable = extension.find(separator) == std::string_view::npos;
    }
    TESMORO_FUZZ_REQUIRE(names.has_value() == derivable);
    if (!names)
        return;

    const std::string& folder = names->folder;
    const std::string& prefix = names->prefix;
    TESMORO_FUZZ_REQUIRE(folder.empty() || folder.back() == separator);
    TESMORO_FUZZ_REQUIRE(prefix.find(separator) == std::string::npos);
    TESMORO_FUZZ_REQUIRE(path.size() >= folder.size() + prefix.size());
    TESMORO_FUZZ_REQUIRE(path.substr(0, folder.size()) == folder);
    TESMORO_FUZZ_REQUIRE(path.substr(folder.size(), prefix.size()) == prefix);
    const std::string_view rest = path.substr(folder.size() + prefix.size());
    TESMORO_FUZZ_REQUIRE(tesmoro::characterCount(rest, TextEncoding::Utf8) == 4);
    TESMORO_FUZZ_REQUIRE(rest.front() == '.');
    // The folder reaches the last separator: none is left after it.
    TESMORO_FUZZ_REQUIRE(path.substr(folder.size()).find(separator) == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const char separator = data[0] == '\\' ? '\\' : '/';
    const std::string_view path(reinterpret_cast<const char*>(data) + 1, size - 1);
    checkPath(path, separator);
    // The other separator on the same bytes: a path of one system read on the other.
    checkPath(path, separator == '/' ? '\\' : '/');
    return 0;
}
