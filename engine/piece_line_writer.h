// The bytes of one piece: its mark, the input's header lines, and entry lines whose
// word timings count from the piece's start, all in the pieces' encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/entry_table.h"
#include "engine/output_encoding.h"
#include "engine/scratch_record.h"
#include "engine/text_file.h"
#include "engine/word_timings.h"

namespace tesmoro {

/// Writes the lines of one piece into `file` through `encoder`. A text is handed on as
/// it is renumbered and converted, a slice at a time, so it is never held twice.
class PieceLineWriter {
public:
    /// `offsetMs` is the applied "[offset:]" (0 when none), which word timings follow.
    PieceLineWriter(TextFileWriter& file, OutputEncoder& encoder, std::int64_t offsetMs = 0);
    PieceLineWriter(const PieceLineWriter&) = delete;
    PieceLineWriter& operator=(const PieceLineWriter&) = delete;

    /// What every piece starts with: the encoding's mark, then `headers` in their order,
    /// each a line of its own.
    void writeStart(const std::vector<HeaderLine>& headers);
    /// One entry line: `tag` (such as "[00:01.00]"), `text` with its word timings
    /// renumbered against `pieceStart` (hundredths of the recording), CR LF. Throws
    /// JobFailure as the encoder and the file do.
    void writeEntry(std::string_view tag, std::string_view text, std::int64_t pieceStart);
    /// Lines written so far, headers included.
    std::size_t lines() const { return m_lines; }

private:
    void write(std::string_view bytes);

    TextFileWriter& m_file;
    OutputEncoder& m_encoder;
    std::int64_t m_offsetMs;
    OutputEncoder::Sink m_toFile;
    std::size_t m_lines = 0;
};

/// Checks, in input order, that every text of rows 1..table.count (rows still in input
/// order, `origins` giving their lines) and every header converts with `encoder`, so
/// that a piece never fails halfway for its encoding. Throws JobFailure Undecodable or
/// Unencodable with the first such line; a header's line counts in the same order.
void checkEncodable(const EntryTable& table, const std::vector<RecordOrigin>& origins,
                    const std::vector<HeaderLine>& headers, OutputEncoder& encoder);

}  // namespace tesmoro
