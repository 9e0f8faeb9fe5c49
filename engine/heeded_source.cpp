/*
 * Wraps a ByteSource and calls goOn before a read once enough reads or enough time have passed.
 */
#include "engine/heeded_source.h"

#include <utility>

namespace tesmoro {

// A blocksPerAsk of 0 becomes 1, so that every read asks.
HeededSource::HeededSource(ByteSource& source, GoOn goOn, std::size_t blocksPerAsk)
    : m_source(source),
      m_goOn(std::move(goOn)),
      m_blocksPerAsk(blocksPerAsk == 0 ? 1 : blocksPerAsk),
      m_lastAsked(std::chrono::steady_clock::now()) {}

std::size_t HeededSource::read(char* into, std::size_t size) {
    if (m_goOn) {
        const auto now = std::chrono::steady_clock::now();
        // With blocksPerAsk 16, reads 1 to 15 ask only after 50 ms; the 16th asks, and both
        // counters restart.
        if (++m_unasked >= m_blocksPerAsk || now - m_lastAsked >= kLongestUnasked) {
            m_unasked = 0;
            m_lastAsked = now;
            if (!m_goOn())
                throw JobFailure({.kind = FailureKind::Cancelled, .count = 0});
        }
    }
    return m_source.read(into, size);
}

}  // namespace tesmoro
