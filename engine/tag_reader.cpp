#include "engine/tag_reader.h"

#include <array>
#include <string>

namespace tesmoro {

// Where one tag layout keeps its fields, as offsets from the tag's "[".
struct TagLayout {
    bool hoursAndMinutes;       // minutes = hh * 60 + mm, written as a number item
    std::size_t minutesLength;  // characters of the minutes field from offset 1
    std::size_t secondsOffset;
    std::size_t centisOffset;  // 0: no hundredths in the tag, write `fixedCentis`
    const char* fixedCentis;
    std::size_t step;  // distance to the next tag's "["
};

namespace {

using Layout = TagLayout;

// [mm:ss] once the short form is latched, and the five layouts told apart by the
// places of their ":", "." and "]".
constexpr Layout kShort{false, 2, 4, 0, "0", 7};              // [mm:ss]
constexpr Layout kMinutes{false, 2, 4, 7, "", 10};            // [mm:ss.xx]
constexpr Layout kLongMinutes{false, 3, 5, 8, "", 11};        // [mmm:ss.xx]
constexpr Layout kHours{true, 2, 7, 10, "", 13};              // [hh:mm:ss.xx]
constexpr Layout kLongMinutesShort{false, 3, 5, 0, "00", 8};  // [mmm:ss]
constexpr Layout kHoursShort{true, 2, 7, 0, "00", 10};        // [hh:mm:ss]

}  // namespace

TagReader::TagReader(TextFileWriter& scratch, TextEncoding encoding)
    : m_scratch(scratch), m_encoding(encoding) {}

void TagReader::readLine(std::string_view rawLine) {
    // Only a line that starts with "[" can yield a record; no other needs cutting up.
    if (rawLine.empty() || rawLine.front() != '[')
        return;
    // A line that ends in "]" gets a blank, so a tag without lyric text has the text " ".
    CharText line(rawLine, m_encoding);
    std::string withBlank;
    if (line.is(line.size(), ']')) {
        withBlank.assign(rawLine).push_back(' ');
        line = CharText(withBlank, m_encoding);
    }

    if (!line.is(1, '['))
        return;
    // "[" alone has no second character to look at.
    const std::string_view second = line.at(2);
    if (second.empty())
        throw JobFailure({.kind = FailureKind::LoneBracket});
    // Only a digit after "[" makes a time tag: [ti:Title] and the like end here.
    if (second.size() != 1 || second.front() < '0' || second.front() > '9')
        return;

    if (line.is(7, ']'))
        m_shortFormLatch = true;

    if (m_shortFormLatch) {
        writeRecords(line, kShort);
    } else if (line.is(7, '.') && line.is(10, ']')) {
        writeRecords(line, kMinutes);
    } else {
        // Each remaining layout is tested on its own; every one that fits is read.
        if (line.is(5, ':') && line.is(8, '.') && line.is(11, ']')) {
            writeRecords(line, kLongMinutes);
        }
        if (line.is(4, ':') && line.is(7, ':') && line.is(10, '.') && line.is(13, ']')) {
            writeRecords(line, kHours);
        }
        if (line.is(5, ':') && line.is(8, ']'))
            writeRecords(line, kLongMinutesShort);
        if (line.is(4, ':') && line.is(7, ':') && line.is(10, ']'))
            writeRecords(line, kHoursShort);
    }
}

void TagReader::writeRecords(const CharText& line, const TagLayout& layout) {
    // The lyric text starts after the first "]" that no "[" follows; a line without one
    // keeps the start found on an earlier line.
    for (std::size_t k = 2; k <= line.size(); ++k) {
        if (line.is(k - 1, ']') && !line.is(k, '[')) {
            m_textStart = k;
            break;
        }
    }
    // Position 0 means no line has set a start yet, which fails here.
    const std::string_view text = line.from(m_textStart);

    for (std::size_t p = 1; line.is(p, '['); p += layout.step) {
        if (layout.hoursAndMinutes) {
            const double minutes =
                lenientNumber(line.mid(p + 1, 2)) * 60 + lenientNumber(line.mid(p + 4, 2));
            m_scratch.writeLine(numberItem(minutes));
        } else {
            m_scratch.writeLine(line.mid(p + 1, layout.minutesLength));
        }
        m_scratch.writeLine(line.mid(p + layout.secondsOffset, 2));
        m_scratch.writeLine(layout.centisOffset == 0 ? std::string_view(layout.fixedCentis)
                                                     : line.mid(p + layout.centisOffset, 2));
        m_scratch.writeLine(text);
        ++m_entryCount;
    }
}

}  // namespace tesmoro
