// Lines as the engine reads and writes them: a line ends at CR LF, a lone CR or a lone
// LF when read, and every line written ends in CR LF.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/byte_source.h"
#include "engine/job_failure.h"

namespace tesmoro {

/// Lines of a byte stream read block by block: CR LF, a lone CR and a lone LF each end
/// one line ("a\r\nb" is two lines, "a\n\nb" three). A last line without a line end
/// still counts; an empty stream has no line. A line is handed out in pieces as its
/// bytes arrive, so a line of any length costs only what the caller keeps of it.
class LineStream {
public:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    explicit LineStream(ByteSource& source, std::size_t blockSize = kBlockSize);

    /// True when every line has been read; may read the next block to tell.
    bool atEnd();

    struct Piece {
        std::string_view bytes;  // valid until the next call
        bool lineEnds = false;   // the last piece of its line
    };
    /// The next piece of the current line; after a piece that ends a line, the first
    /// piece of the next one. Call only when a line is under way or !atEnd().
    Piece nextPiece();
    /// The next whole line, without its line end, in `into`. Throws JobFailure
    /// (`endFailure`) when atEnd().
    void readLine(std::string& into, const FailureFacts& endFailure);
    /// Passes over the next line without keeping it; throws like readLine().
    void skipLine(const FailureFacts& endFailure);

private:
    bool fill();
    void passLineFeedAfterCr();

    ByteSource& m_source;
    std::unique_ptr<char[]> m_block;
    std::size_t m_blockSize;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::size_t m_nextCr = 0;  // first CR at or after m_begin in the block, or m_end
    std::size_t m_nextLf = 0;
    bool m_afterCr = false;  // a line just ended at CR: an LF next belongs to it
    bool m_sourceEnded = false;
};

/// Every line of `content`, as LineStream reads them.
std::vector<std::string> splitLines(std::string_view content);

}  // namespace tesmoro
