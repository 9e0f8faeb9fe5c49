// A stream of bytes read block by block: the input file, the scratch file read back
// through the descriptor it was written with, or bytes held in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/job_failure.h"

namespace tesmoro {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    /// Reads up to `size` bytes into `into` and returns how many; 0 only at the end.
    /// Throws JobFailure (with the path and the system's reason) when reading fails.
    virtual std::size_t read(char* into, std::size_t size) = 0;
};

/// A byte source over bytes held in memory.
class StringSource : public ByteSource {
public:
    explicit StringSource(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t read(char* into, std::size_t size) override;

private:
    std::string_view m_bytes;
};

/// One read(2) of up to `size` bytes from `descriptor`, tried again when a signal
/// interrupts it; 0 only at the end. Throws JobFailure of `kind` naming `path`.
std::size_t readDescriptor(int descriptor, char* into, std::size_t size, FailureKind kind,
                           const std::string& path);

}  // namespace tesmoro
