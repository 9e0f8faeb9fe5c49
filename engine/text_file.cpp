#include "engine/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>
#include <utility>

#include "engine/file_open.h"

namespace tesmoro {

std::filesystem::path pathFromUtf8(std::string_view text) {
    const auto* begin = reinterpret_cast<const char8_t*>(text.data());
    return std::filesystem::path(std::u8string(begin, begin + text.size()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void failWritesPastTheSizeLimit() {
    ::signal(SIGXFSZ, SIG_IGN);
}

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

TextFileWriter::TextFileWriter(const std::filesystem::path& path)
    : m_descriptor(openChecked(path, O_WRONLY | O_CREAT | O_TRUNC,
                               {.failed = FailureKind::CreateFile,
                                .refused = FailureKind::SpecialFile,
                                .takesDevices = true},
                               path.string())),
      m_ownsDescriptor(true),
      m_path(path.string()) {
    m_buffer.reserve(kBufferSize);
}

TextFileWriter::TextFileWriter(int descriptor, std::string path)
    : m_descriptor(descriptor), m_ownsDescriptor(false), m_path(std::move(path)) {
    m_buffer.reserve(kBufferSize);
}

TextFileWriter::~TextFileWriter() {
    if (m_descriptor < 0)
        return;
    try {
        flushBuffer();
    } catch (const JobFailure&) {
        // The failure that brought us here is the one reported.
    }
    if (m_ownsDescriptor)
        ::close(m_descriptor);
}

void TextFileWriter::writeLine(std::string_view text) {
    writeRaw(text);
    writeRaw(kLineEnd);
}

void TextFileWriter::writeRaw(std::string_view bytes) {
    if (m_descriptor < 0)
        fail(EBADF);
    // The buffer never grows past its first size: a larger one would come from mmap,
    // whose release costs more than the whole write.
    if (m_buffer.size() + bytes.size() > kBufferSize)
        flushBuffer();
    if (bytes.size() > kBufferSize) {
        writeAll(bytes);
        return;
    }
    m_buffer.append(bytes);
}

void TextFileWriter::flushBuffer() {
    // Emptied either way: bytes the system refused are not offered to it a second time.
    try {
        writeAll(m_buffer);
    } catch (const JobFailure&) {
        m_buffer.clear();
        throw;
    }
    m_buffer.clear();
}

void TextFileWriter::writeAll(std::string_view bytes) {
    // A write may take only part of the bytes (a signal, a nearly full disk); the rest
    // follows until the system refuses.
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(written < 0 ? errno : 0);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void TextFileWriter::close() {
    if (m_descriptor < 0)
        return;
    try {
        flushBuffer();
    } catch (const JobFailure&) {
        if (m_ownsDescriptor)
            ::close(m_descriptor);
        m_descriptor = -1;
        throw;
    }
    const int descriptor = std::exchange(m_descriptor, -1);
    // Some file systems report a failed write only at the close.
    if (m_ownsDescriptor && ::close(descriptor) != 0 && errno != EINTR)
        fail(errno);
}

void TextFileWriter::fail(int systemError) const {
    throw JobFailure({.kind = FailureKind::WriteFile, .path = m_path, .systemError = systemError});
}

}  // namespace tesmoro
