#include "engine/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "engine/file_open.h"

namespace tesmoro {

namespace {

constexpr std::size_t kRawBlockSize = 64 * 1024;

}  // namespace

InputFile::InputFile(const std::filesystem::path& path, std::string shownPath)
    : m_shownPath(std::move(shownPath)) {
    // A FIFO or a device is never even opened: some act on being opened. The check
    // on the descriptor covers a name that changed in between.
    m_fd = openChecked(path, O_RDONLY | O_NOCTTY,
                       {.failed = FailureKind::OpenInput,
                        .refused = FailureKind::InputNotAFile,
                        .looksFirst = true},
                       m_shownPath);
}

InputFile::~InputFile() {
    close();
}

void InputFile::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::size_t InputFile::read(char* into, std::size_t size) {
    if (m_fd < 0)
        return 0;
    return readDescriptor(m_fd, into, size, FailureKind::ReadInput, m_shownPath);
}

InputText::InputText(ByteSource& file, std::string shownPath)
    : m_file(file), m_shownPath(std::move(shownPath)) {
    // The first block is read now, so an input that opens but cannot be read fails
    // before the job creates anything.
    m_head.resize(kRawBlockSize);
    std::size_t used = 0;
    while (used < 3) {
        const std::size_t count = m_file.read(m_head.data() + used, m_head.size() - used);
        if (count == 0)
            break;
        used += count;
    }
    m_head.resize(used);
    const std::string_view head = m_head;
    if (head.starts_with(kUtf8ByteOrderMark)) {
        m_encoding = TextEncoding::Utf8;
    } else if (head.starts_with(byteOrderMark(TextEncoding::Utf16Le))) {
        m_encoding = TextEncoding::Utf16Le;
    } else if (head.starts_with(byteOrderMark(TextEncoding::Utf16Be))) {
        m_encoding = TextEncoding::Utf16Be;
    }
    m_headUsed = byteOrderMark(m_encoding).size();
    if (m_encoding == TextEncoding::Utf16Le || m_encoding == TextEncoding::Utf16Be)
        m_raw = std::make_unique_for_overwrite<char[]>(kRawBlockSize);
}

std::size_t InputText::readRaw(char* into, std::size_t size) {
    if (m_headUsed < m_head.size()) {
        const std::size_t count = std::min(size, m_head.size() - m_headUsed);
        std::memcpy(into, m_head.data() + m_headUsed, count);
        m_headUsed += count;
        if (m_headUsed == m_head.size())
            std::string().swap(m_head);  // its block is not needed again
        return count;
    }
    return m_file.read(into, size);
}

std::size_t InputText::read(char* into, std::size_t size) {
    if (!m_raw)
        return readRaw(into, size);
    if (m_decodedUsed == m_decoded.size() && !decodeMore()) {
        if (m_illFormed) {
            // Every line end before the faulty unit has been handed out and counted.
            throw JobFailure(
                {.kind = FailureKind::IllFormedUtf16, .path = m_shownPath, .line = m_lineEnds + 1});
        }
        return 0;
    }
    const std::size_t count = std::min(size, m_decoded.size() - m_decodedUsed);
    std::memcpy(into, m_decoded.data() + m_decodedUsed, count);
    m_decodedUsed += count;
    return count;
}

bool InputText::decodeMore() {
    m_decoded.clear();
    m_decodedUsed = 0;
    const bool little = m_encoding == TextEncoding::Utf16Le;
    const auto unitAt = [this, little](std::size_t at) {
        const auto first = static_cast<unsigned char>(m_raw[at]);
        const auto second = static_cast<unsigned char>(m_raw[at + 1]);
        return little ? std::uint32_t{second} << 8 | first : std::uint32_t{first} << 8 | second;
    };
    const auto emit = [this](std::uint32_t code) {
        // Line ends are counted by the rule the lines are read with: CR, LF, CR LF.
        if (code == '\r' || (code == '\n' && !m_lastWasCr))
            ++m_lineEnds;
        m_lastWasCr = code == '\r';
        appendUtf8(m_decoded, static_cast<char32_t>(code));
    };
    while (!m_illFormed) {
        std::size_t available = m_rawEnd - m_rawBegin;
        // A character takes up to four bytes: keep that many at hand while there are more.
        if (available < 4 && !m_rawEnded) {
            std::memmove(m_raw.get(), m_raw.get() + m_rawBegin, available);
            m_rawBegin = 0;
            m_rawEnd = available;
            const std::size_t count = readRaw(m_raw.get() + m_rawEnd, kRawBlockSize - m_rawEnd);
            m_rawEnd += count;
            m_rawEnded = count == 0;
            continue;
        }
        while (available >= 2) {
            const std::uint32_t unit = unitAt(m_rawBegin);
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                m_illFormed = true;
                break;
            }
            if (unit < 0xD800 || unit > 0xDBFF) {
                emit(unit);
                m_rawBegin += 2;
                available -= 2;
                continue;
            }
            if (available < 4) {
                m_illFormed = m_rawEnded;
                break;
            }
            const std::uint32_t low = unitAt(m_rawBegin + 2);
            if (low < 0xDC00 || low > 0xDFFF) {
                m_illFormed = true;
                break;
            }
            emit(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            m_rawBegin += 4;
            available -= 4;
        }
        if (available == 1 && m_rawEnded)
            m_illFormed = true;
        if (!m_decoded.empty())
            return true;
        if (m_rawEnded && available == 0)
            return false;
    }
    return !m_decoded.empty();
}

}  // namespace tesmoro
