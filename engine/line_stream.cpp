/*
 * LineStream keeps one block of the source and hands out the bytes from m_begin up to the nearest
 * CR or LF. fill() loads a new block and finds its first CR and LF. m_afterCr carries a
 * line-ending CR across calls, so that the LF after it is dropped, even when it starts the next
 * block. readLine() and skipLine() are built on atEnd() and nextPiece().
 */
#include "engine/line_stream.h"

#include <algorithm>
#include <cstring>

namespace tesmoro {

LineStream::LineStream(ByteSource& source, std::size_t blockSize)
    : m_source(source),
      m_block(std::make_unique_for_overwrite<char[]>(blockSize)),
      m_blockSize(blockSize) {}

// Call only when m_begin equals m_end: the whole block is overwritten, so unread bytes would be
// lost.
bool LineStream::fill() {
    if (m_sourceEnded)
        return false;
    const std::size_t count = m_source.read(m_block.get(), m_blockSize);
    if (count == 0) {
        // After the first empty read the source is never asked again.
        m_sourceEnded = true;
        return false;
    }
    m_begin = 0;
    m_end = count;
    // Each line end is searched for once per block, with memchr, and remembered
    // until passed: a block of LF-only lines is not searched for a CR at every line.
    const auto find = [this](char c) {
        const auto* at = static_cast<const char*>(std::memchr(m_block.get(), c, m_end));
        return at == nullptr ? m_end : static_cast<std::size_t>(at - m_block.get());
    };
    m_nextCr = find('\r');
    m_nextLf = find('\n');
    return true;
}

void LineStream::passLineFeedAfterCr() {
    // "\r\n" is one line end, even when a block ends between the two.
    if (!m_afterCr)
        return;
    // When the stream ends right after a CR, only the flag is cleared.
    if (m_begin == m_end && !fill()) {
        m_afterCr = false;
        return;
    }
    m_afterCr = false;
    if (m_block[m_begin] == '\n')
        ++m_begin;
}

bool LineStream::atEnd() {
    passLineFeedAfterCr();
    return m_begin == m_end && !fill();
}

LineStream::Piece LineStream::nextPiece() {
    passLineFeedAfterCr();
    // The end of the stream ends the last line.
    if (m_begin == m_end && !fill())
        return {{}, true};
    const auto findFrom = [this](char c, std::size_t& found) {
        // A stored position is searched again only once it has been passed. In "a\nb\nc\r",
        // m_nextCr is 5 and m_nextLf is 1; after the first line, with m_begin at 2, only the LF is
        // searched again, and it is found at 3.
        if (found < m_begin) {
            const auto* at =
                static_cast<const char*>(std::memchr(m_block.get() + m_begin, c, m_end - m_begin));
            found = at == nullptr ? m_end : static_cast<std::size_t>(at - m_block.get());
        }
        return found;
    };
    const std::size_t end = std::min(findFrom('\r', m_nextCr), findFrom('\n', m_nextLf));
    const std::string_view bytes(m_block.get() + m_begin, end - m_begin);
    // No line end in this block: the line goes on in the next fill.
    if (end == m_end) {
        m_begin = m_end;
        return {bytes, false};
    }
    // Remembering the CR keeps a following LF from ending a second, empty line.
    m_afterCr = m_block[end] == '\r';
    m_begin = end + 1;
    return {bytes, true};
}

void LineStream::readLine(std::string& into, const FailureFacts& endFailure) {
    // Asking atEnd() first makes a read past the last line throw instead of giving an empty line.
    if (atEnd())
        throw JobFailure(endFailure);
    into.clear();
    for (;;) {
        const Piece piece = nextPiece();
        into.append(piece.bytes);
        if (piece.lineEnds)
            return;
    }
}

void LineStream::skipLine(const FailureFacts& endFailure) {
    if (atEnd())
        throw JobFailure(endFailure);
    while (!nextPiece().lineEnds) {
    }
}

std::vector<std::string> splitLines(std::string_view content) {
    StringSource source(content);
    LineStream stream(source);
    std::vector<std::string> lines;
    // The loop checks atEnd() first, so the default facts are never thrown.
    while (!stream.atEnd())
        stream.readLine(lines.emplace_back(), {});
    return lines;
}

}  // namespace tesmoro
