/*
 * Reads bytes either from memory, by shrinking a view as it hands them out, or from a descriptor
 * with read(2), retrying after interrupts.
 */
#include "engine/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tesmoro {

std::size_t StringSource::read(char* into, std::size_t size) {
    const std::size_t count = std::min(size, m_bytes.size());
    std::memcpy(into, m_bytes.data(), count);
    // Dropping the bytes already given makes the next call carry on after them; once the view is
    // empty, 0 marks the end.
    m_bytes.remove_prefix(count);
    return count;
}

std::size_t readDescriptor(int descriptor, char* into, std::size_t size, FailureKind kind,
                           const std::string& path) {
    for (;;) {
        const ssize_t count = ::read(descriptor, into, size);
        if (count >= 0)
            return static_cast<std::size_t>(count);
        if (errno != EINTR)
            throw JobFailure({.kind = kind, .path = path, .systemError = errno});
    }
}

}  // namespace tesmoro
