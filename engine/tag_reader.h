// Turns the time tags at the start of each input line into entry records of the
// scratch file: minutes, seconds, hundredths and lyric text, one line each.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/text_conventions.h"
#include "engine/text_file.h"

namespace tesmoro {

struct TagLayout;

class TagReader {
public:
    /// Records go to `scratch`; lines are cut into characters with `encoding`.
    TagReader(TextFileWriter& scratch, TextEncoding encoding);

    /// Reads the tags at the start of one input line (without its line end) and writes
    /// one record per tag. Lines without a leading time tag yield nothing. Throws
    /// JobFailure for a line that is exactly "[", for a tag line whose lyric text has no
    /// start yet, and when the scratch file cannot be written.
    void readLine(std::string_view line);

    /// Records written so far.
    std::size_t entryCount() const { return m_entryCount; }
    /// True once a tag line with "]" as its seventh character was seen: from then on
    /// every tag line is read as [mm:ss].
    bool shortFormLatched() const { return m_shortFormLatch; }

private:
    void writeRecords(const CharText& line, const TagLayout& layout);

    TextFileWriter& m_scratch;
    TextEncoding m_encoding;
    bool m_shortFormLatch = false;
    std::size_t m_textStart = 0;  // 0: no line has set it yet
    std::size_t m_entryCount = 0;
};

}  // namespace tesmoro
