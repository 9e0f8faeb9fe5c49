#include "engine/output_naming.h"

#include "engine/characters.h"

namespace tesmoro {

std::optional<OutputNames> deriveOutputNames(std::string_view path, char separator) {
    const CharText text(path, TextEncoding::Utf8);
    const std::size_t length = text.size();
    // Only a path that ends in a dot and three characters names an output: "a.lrc" does,
    // ".lrc" and "song.lrc2" do not. Which three characters is not looked at.
    if (length <= 4 || !text.is(length - 3, '.'))
        return std::nullopt;

    std::size_t lastSeparator = 0;
    for (std::size_t i = length; i >= 1; --i) {
        if (text.is(i, separator)) {
            lastSeparator = i;
            break;
        }
    }
    // A separator after the dot ("/a.bc/") leaves no file name to take a prefix from.
    if (lastSeparator > length - 4)
        return std::nullopt;

    return OutputNames{std::string(text.mid(1, lastSeparator)),
                       std::string(text.mid(lastSeparator + 1, length - lastSeparator - 4))};
}

}  // namespace tesmoro
