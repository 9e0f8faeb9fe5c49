#include "engine/text_file.h"

#include <iterator>
#include <system_error>

#include "engine/text_conventions.h"

namespace tesmoro {

std::filesystem::path pathFromUtf8(std::string_view text) {
    const auto* begin = reinterpret_cast<const char8_t*>(text.data());
    return std::filesystem::path(std::u8string(begin, begin + text.size()));
}

std::string readWholeFile(const std::filesystem::path& path) {
    // Opening a folder for reading succeeds on Linux, and a pipe or a device such as
    // /dev/zero may never end: only a regular file is read.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw JobFailure("not a regular file");
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw JobFailure("cannot open input");
    std::string content{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad())
        throw JobFailure("cannot read input");
    return content;
}

TextFileWriter::TextFileWriter(const std::filesystem::path& path)
    : m_stream(path, std::ios::binary | std::ios::trunc) {
    if (!m_stream)
        throw JobFailure("cannot create file");
}

void TextFileWriter::writeLine(std::string_view text) {
    writeRaw(text);
    writeRaw(kLineEnd);
}

void TextFileWriter::writeRaw(std::string_view bytes) {
    m_stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!m_stream)
        throw JobFailure("cannot write file");
}

void TextFileWriter::close() {
    m_stream.close();
    if (!m_stream)
        throw JobFailure("cannot close file");
}

}  // namespace tesmoro
