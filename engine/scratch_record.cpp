/*
 * Writes each record's time fields as separate lines and reads them back in that order, every read
 * sharing one ReadScratch failure that names the scratch path.
 */
#include "engine/scratch_record.h"

#include <utility>

namespace tesmoro {

void RecordWriter::writeTimes(std::string_view minutes, std::string_view seconds,
                              std::string_view hundredths) {
    m_scratch.writeLine(minutes);
    m_scratch.writeLine(seconds);
    m_scratch.writeLine(hundredths);
}

RecordReader::RecordReader(ByteSource& scratch, std::string scratchPath)
    : m_lines(scratch),
      m_endedEarly({.kind = FailureKind::ReadScratch, .path = std::move(scratchPath)}) {}

// Fields fill the member kept between calls, so the returned reference changes when the next
// record is read.
const RecordTimes& RecordReader::readTimes() {
    m_lines.readLine(m_times.minutes, m_endedEarly);
    m_lines.readLine(m_times.seconds, m_endedEarly);
    m_lines.readLine(m_times.hundredths, m_endedEarly);
    return m_times;
}

void RecordReader::readText(std::string& into) {
    m_lines.readLine(into, m_endedEarly);
}

void RecordReader::skipText() {
    m_lines.skipLine(m_endedEarly);
}

}  // namespace tesmoro
