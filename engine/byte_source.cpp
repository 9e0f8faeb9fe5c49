#include "engine/byte_source.h"

#include <unistd.h>

#include <cerrno>

namespace tesmoro {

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
