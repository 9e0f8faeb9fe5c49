#include "engine/text_file.h"

#include <cerrno>
#include <system_error>

#include "engine/text_conventions.h"

namespace tesmoro {

std::filesystem::path pathFromUtf8(std::string_view text) {
    const auto* begin = reinterpret_cast<const char8_t*>(text.data());
    return std::filesystem::path(std::u8string(begin, begin + text.size()));
}

void readWholeFile(const std::filesystem::path& path, std::string& into) {
    // Opening a folder for reading succeeds on Linux, and a pipe or a device such as
    // /dev/zero may never end: only a regular file is read.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) {
        throw JobFailure(
            {.kind = FailureKind::OpenInput, .path = path.string(), .systemError = error.value()});
    }
    if (!std::filesystem::is_regular_file(status))
        throw JobFailure({.kind = FailureKind::InputNotAFile, .path = path.string()});
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw JobFailure(
            {.kind = FailureKind::OpenInput, .path = path.string(), .systemError = errno});
    // Read in large blocks; the size is only a first guess, since the file may change.
    std::string& content = into;
    content.clear();
    const auto expected = std::filesystem::file_size(path, error);
    std::size_t blockSize = error ? 65536 : static_cast<std::size_t>(expected) + 1;
    for (;;) {
        const std::size_t used = content.size();
        content.resize(used + blockSize);
        stream.read(content.data() + used, static_cast<std::streamsize>(blockSize));
        content.resize(used + static_cast<std::size_t>(stream.gcount()));
        if (!stream)
            break;
        blockSize = 65536;
    }
    if (stream.bad())
        throw JobFailure(
            {.kind = FailureKind::ReadInput, .path = path.string(), .systemError = errno});
}

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

TextFileWriter::TextFileWriter(const std::filesystem::path& path)
    : m_stream(path, std::ios::binary | std::ios::trunc) {
    if (!m_stream)
        throw JobFailure(
            {.kind = FailureKind::CreateFile, .path = path.string(), .systemError = errno});
    m_buffer.reserve(kBufferSize);
}

TextFileWriter::~TextFileWriter() {
    if (m_stream.is_open() && m_stream)
        m_stream.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
}

void TextFileWriter::writeLine(std::string_view text) {
    writeRaw(text);
    writeRaw(kLineEnd);
}

void TextFileWriter::writeRaw(std::string_view bytes) {
    // The buffer never grows past its first size: a larger one would come from mmap,
    // whose release costs more than the whole write.
    if (m_buffer.size() + bytes.size() > kBufferSize)
        flushBuffer();
    if (bytes.size() > kBufferSize) {
        m_stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!m_stream)
            throw JobFailure({.kind = FailureKind::WriteFile, .systemError = errno});
        return;
    }
    m_buffer.append(bytes);
}

void TextFileWriter::flushBuffer() {
    m_stream.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
    m_buffer.clear();
    if (!m_stream)
        throw JobFailure({.kind = FailureKind::WriteFile, .systemError = errno});
}

void TextFileWriter::close() {
    flushBuffer();
    m_stream.close();
    if (!m_stream)
        throw JobFailure({.kind = FailureKind::WriteFile, .systemError = errno});
}

}  // namespace tesmoro
