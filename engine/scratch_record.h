// The entry records of the scratch file "lrccon.tmp": written one per time tag while
// the input is read, read back one at a time into the entry table. A record is four
// lines, each ending in CR LF: the minutes, the seconds and the hundredths as text,
// then the lyric text. Beside them, what the reader hands on of the input's lines for
// the pieces: where each record came from, and the header lines it kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/byte_source.h"
#include "engine/line_stream.h"
#include "engine/text_file.h"

namespace tesmoro {

/// Where a record of the scratch file came from.
struct RecordOrigin {
    std::size_t line = 0;        // 1-based input line
    std::size_t textLength = 0;  // bytes of its lyric text line
};

/// A header line as the input holds it (without its line end), and where; the reader
/// keeps these in memory, never in the scratch file.
struct HeaderLine {
    std::size_t line = 0;  // 1-based input line
    std::string bytes;
};

/// Writes records to the scratch file, one after another.
class RecordWriter {
public:
    explicit RecordWriter(TextFileWriter& scratch) : m_scratch(scratch) {}

    /// Starts a record with its three time fields, each written as it is. Throws
    /// JobFailure (WriteFile) when the scratch file cannot be written.
    void writeTimes(std::string_view minutes, std::string_view seconds,
                    std::string_view hundredths);
    /// Adds the next part of the record's lyric text (never a line end); a long text
    /// comes in as many parts as it is kept in.
    void writeText(std::string_view part) { m_scratch.writeRaw(part); }
    /// Ends the record's text, and with it the record.
    void endRecord() { m_scratch.writeRaw(kLineEnd); }

private:
    TextFileWriter& m_scratch;
};

/// The three time fields of a record, as they were written.
struct RecordTimes {
    std::string minutes;
    std::string seconds;
    std::string hundredths;
};

/// Reads the records back one at a time, so the file is never held whole.
class RecordReader {
public:
    /// Reads from `scratch`; `scratchPath` names the file when it ends inside a record.
    RecordReader(ByteSource& scratch, std::string scratchPath);

    /// The time fields of the next record, valid until the next call. Throws JobFailure
    /// (ReadScratch) when the file ends before them, or cannot be read.
    const RecordTimes& readTimes();
    /// The lyric text of the record whose times were just read, in `into`; throws as
    /// readTimes().
    void readText(std::string& into);
    /// Passes over that text without keeping it; throws as readTimes().
    void skipText();

private:
    LineStream m_lines;
    FailureFacts m_endedEarly;
    RecordTimes m_times;
};

}  // namespace tesmoro
