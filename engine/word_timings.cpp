/*
 * Rewrites "<mm:ss.xx>" word timings inside text, shifting each by the file's offset and making it
 * relative to a piece's start, while every other byte reaches the sink unchanged. add() may
 * receive a line in any number of pieces; bytes that could still begin a timing are held across
 * calls, tested by match(), and either replaced through writeTiming() or handed on as they were.
 * finish() must follow the last add(), and renumberWordTimings drives one writer over a whole
 * string.
 */
#include "engine/word_timings.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/time_offset.h"
#include "engine/time_text.h"

namespace tesmoro {

std::int64_t renumberedWordTime(std::int64_t value, const WordTimeShift& shift) {
    const std::int64_t shifted =
        shift.offsetMs == 0 ? value : shiftedHundredths(value, shift.offsetMs);
    // A timing before the piece's start gives 0: with pieceStart 1200, a value of 1500 gives 300
    // and 1000 gives 0.
    return std::max<std::int64_t>(0, shifted - shift.pieceStart);
}

WordTimingWriter::WordTimingWriter(WordTimeShift shift, Sink sink)
    : m_shift(shift), m_sink(std::move(sink)) {}

WordTimingWriter::Match WordTimingWriter::match() const {
    // The held bytes against "<" d{2,3} ":" d d "." d{2,3} ">", as far as they go.
    const std::string_view held(m_held.data(), m_heldCount);
    // Index 0 is always the held "<", so matching starts after it.
    std::size_t i = 1;
    const auto digits = [&](std::size_t least, std::size_t most) {
        std::size_t count = 0;
        while (i < held.size() && count < most && isDigit(held[i])) {
            ++i;
            ++count;
        }
        // Fewer than `least` is only a fault when something else follows.
        return count >= least || i == held.size();
    };
    const auto symbol = [&](char c) {
        if (i == held.size())
            return true;
        return held[i++] == c;
    };
    // A part cut short by the end of the held bytes still passes, so "<1" is Partial while "<1:"
    // and "<1234" are None.
    if (!digits(2, 3) || !symbol(':') || !digits(2, 2) || !symbol('.') || !digits(2, 3))
        return Match::None;
    if (i == held.size())
        return Match::Partial;
    return held[i] == '>' && i + 1 == held.size() ? Match::Complete : Match::None;
}

void WordTimingWriter::writeTiming() {
    const std::string_view held(m_held.data(), m_heldCount);
    const std::size_t colon = held.find(':');
    std::int64_t minutes = 0;
    // Minutes are the two or three digits between "<" and the colon; every other field sits at a
    // fixed distance after the colon.
    for (std::size_t i = 1; i < colon; ++i)
        minutes = minutes * 10 + (held[i] - '0');
    const std::int64_t seconds = (held[colon + 1] - '0') * 10 + (held[colon + 2] - '0');
    // The fraction's third digit is cut, as in a tag: "<00:01.239>" is 1.23 s.
    const std::int64_t centis = (held[colon + 4] - '0') * 10 + (held[colon + 5] - '0');
    // Seconds up to 99 pass the pattern and are carried into minutes here: with no shift,
    // "<00:75.00>" is written "<01:15.00>".
    const std::int64_t value = hundredthsFrom(minutes, seconds, centis);
    m_sink(wordTimingText(renumberedWordTime(value, m_shift)));
    m_heldCount = 0;
}

void WordTimingWriter::add(std::string_view bytes) {
    while (!bytes.empty()) {
        if (m_heldCount == 0) {
            // Nothing held: pass everything up to the next "<" at once.
            const auto* at = static_cast<const char*>(std::memchr(bytes.data(), '<', bytes.size()));
            const std::size_t before =
                at == nullptr ? bytes.size() : static_cast<std::size_t>(at - bytes.data());
            if (before > 0)
                m_sink(bytes.substr(0, before));
            bytes.remove_prefix(before);
            if (bytes.empty())
                return;
            m_held[m_heldCount++] = '<';
            bytes.remove_prefix(1);
            continue;
        }
        const char c = bytes.front();
        // At most twelve bytes are ever held, because a byte that breaks the pattern is taken back
        // at once and a complete timing empties the hold.
        m_held[m_heldCount++] = c;
        const Match result = match();
        if (result == Match::Partial) {
            bytes.remove_prefix(1);
            continue;
        }
        if (result == Match::Complete) {
            writeTiming();
            bytes.remove_prefix(1);
            continue;
        }
        // No timing: what was held passes. A "<" that broke it may start the next one
        // ("<12<00:01.00>"), so it is looked at again.
        --m_heldCount;
        m_sink(std::string_view(m_held.data(), m_heldCount));
        m_heldCount = 0;
        if (c != '<') {
            m_sink(bytes.substr(0, 1));
            bytes.remove_prefix(1);
        }
    }
}

void WordTimingWriter::finish() {
    if (m_heldCount > 0)
        m_sink(std::string_view(m_held.data(), m_heldCount));
    m_heldCount = 0;
}

std::string renumberWordTimings(std::string_view text, const WordTimeShift& shift) {
    std::string out;
    out.reserve(text.size());
    WordTimingWriter writer(shift, [&out](std::string_view bytes) { out.append(bytes); });
    writer.add(text);
    // Without this, an unfinished "<00:0" at the end of the text would be dropped.
    writer.finish();
    return out;
}

}  // namespace tesmoro
