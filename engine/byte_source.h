// A stream of bytes read block by block: the input file, or the scratch file read
// back through the descriptor it was written with.
#pragma once

#include <cstddef>

namespace tesmoro {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    /// Reads up to `size` bytes into `into` and returns how many; 0 only at the end.
    /// Throws JobFailure (with the path and the system's reason) when reading fails.
    virtual std::size_t read(char* into, std::size_t size) = 0;
};

}  // namespace tesmoro
