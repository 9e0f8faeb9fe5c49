// Reading that hears a stop: a byte source that asks its caller now and then whether to
// go on, so that a long read of the LRC input or a CUE sheet can be stopped.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "engine/byte_source.h"

namespace tesmoro {

/// Asked whether the work goes on; false stops it.
using GoOn = std::function<bool()>;

/// Hands on the bytes of `source`, asking `goOn` before a read once `blocksPerAsk` reads
/// have passed since it last asked, or 50 ms of reading: a block takes far less than
/// that, so a stop is heard within about 50 ms, at the cost of a clock reading per
/// block. Throws JobFailure Cancelled (no piece finished) when `goOn` says stop; an
/// empty `goOn` never stops.
class HeededSource : public ByteSource {
public:
    static constexpr std::chrono::milliseconds kLongestUnasked{50};

    HeededSource(ByteSource& source, GoOn goOn, std::size_t blocksPerAsk);

    std::size_t read(char* into, std::size_t size) override;

private:
    ByteSource& m_source;
    GoOn m_goOn;
    std::size_t m_blocksPerAsk;
    std::size_t m_unasked = 0;  // reads since the last ask
    std::chrono::steady_clock::time_point m_lastAsked;
};

}  // namespace tesmoro
