/*
 * Writes the lines of one piece through the encoder into the file, and checks beforehand that
 * every line converts. write() hands bytes to the encoder with m_toFile as the sink, so converted
 * bytes go straight to the file. writeStart() and writeEntry() wrap each line between beginLine()
 * and endLine(). checkEncodable() runs the same conversion over the headers and entry texts in
 * input-line order, so the first failure names the earliest bad line.
 */
#include "engine/piece_line_writer.h"

namespace tesmoro {

PieceLineWriter::PieceLineWriter(TextFileWriter& file, OutputEncoder& encoder,
                                 std::int64_t offsetMs)
    : m_file(file),
      m_encoder(encoder),
      m_offsetMs(offsetMs),
      m_toFile([this](std::string_view bytes) { m_file.writeRaw(bytes); }) {}

void PieceLineWriter::write(std::string_view bytes) {
    m_encoder.add(bytes, m_toFile);
}

void PieceLineWriter::writeStart(const std::vector<HeaderLine>& headers) {
    // The mark is written raw, outside any line, so it is never converted.
    m_file.writeRaw(m_encoder.mark());
    for (const HeaderLine& header : headers) {
        m_encoder.beginLine(header.line);
        write(header.bytes);
        write(kLineEnd);
        m_encoder.endLine(m_toFile);
        ++m_lines;
    }
}

void PieceLineWriter::writeEntry(std::string_view tag, std::string_view text,
                                 std::int64_t pieceStart) {
    // Texts were checked before the first piece; a line number is no longer at hand.
    m_encoder.beginLine(0);
    write(tag);
    // The renumbered text streams into write() as it is produced, and finish() ends that stream
    // before the line end is written.
    WordTimingWriter timings({.pieceStart = pieceStart, .offsetMs = m_offsetMs},
                             [this](std::string_view bytes) { write(bytes); });
    timings.add(text);
    timings.finish();
    write(kLineEnd);
    m_encoder.endLine(m_toFile);
    ++m_lines;
}

void checkEncodable(const EntryTable& table, const std::vector<RecordOrigin>& origins,
                    const std::vector<HeaderLine>& headers, OutputEncoder& encoder) {
    auto header = headers.begin();
    const auto checkHeadersBefore = [&](std::size_t line) {
        for (; header != headers.end() && header->line < line; ++header)
            encoder.check(header->bytes, header->line);
    };
    // Rows count from 1 in table.texts but from 0 in `origins`, hence the k - 1.
    for (std::size_t k = 1; k <= table.count && k <= origins.size(); ++k) {
        // Rows of one input line share their text: it is checked once.
        if (k > 1 && origins[k - 2].line == origins[k - 1].line)
            continue;
        checkHeadersBefore(origins[k - 1].line);
        encoder.check(table.texts[k].str(), origins[k - 1].line);
    }
    // The largest size_t as the line checks every header that comes after the last row.
    checkHeadersBefore(static_cast<std::size_t>(-1));
}

}  // namespace tesmoro
