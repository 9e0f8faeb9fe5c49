// Word timings inside a lyric text ("<00:12.04>When <00:12.23>the", as karaoke files
// carry them): times of the whole recording, renumbered against the start of the piece
// the text is written to, as the line's own tag is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/time_text.h"  // wordTimingText

namespace tesmoro {

/// What a word timing is measured against once written.
struct WordTimeShift {
    std::int64_t pieceStart = 0;  // hundredths of the recording where the piece starts
    std::int64_t offsetMs = 0;    // an applied "[offset:]", 0 when none is applied
};

/// The hundredths a word timing of `value` hundredths is written with: shifted by the
/// offset as entries are (shiftedHundredths), less the piece's start, 0 at least.
std::int64_t renumberedWordTime(std::int64_t value, const WordTimeShift& shift);

/// Renumbers the word timings of one text handed over in any number of pieces, and
/// passes everything to `sink` as it goes: only a possible timing cut by a piece's end
/// (12 bytes at most) waits for the next piece, so a long text costs no memory.
///
/// A word timing is "<", two or three digits of minutes, ":", two digits of seconds,
/// ".", two or three digits of fraction, ">" ("<01:02.34>", "<01:02.345>", whose third
/// digit is cut, "<123:04.00>", which this writer itself gives past 99 minutes). Its
/// time, minutes × 6000 + seconds × 100 + hundredths (seconds of 60 and more carry), is
/// written as wordTimingText(renumberedWordTime()). Every other byte passes unchanged,
/// so text that merely resembles a timing ("<12:3>", "<ab:cd.ef>", "<1:02.00>") stays.
/// The bytes "<", digits, ":", "." and ">" are single characters in GBK and UTF-8 alike
/// (no GBK trail byte lies below 0x40), so the text's encoding does not matter.
class WordTimingWriter {
public:
    using Sink = std::function<void(std::string_view)>;

    WordTimingWriter(WordTimeShift shift, Sink sink);

    void add(std::string_view bytes);
    /// The text has ended: what waited passes unchanged. The writer may start a new text.
    void finish();

private:
    static constexpr std::size_t kLongest = 12;  // "<mmm:ss.xxx>"

    enum class Match { Partial, Complete, None };
    Match match() const;
    void writeTiming();

    WordTimeShift m_shift;
    Sink m_sink;
    std::array<char, kLongest> m_held{};
    std::size_t m_heldCount = 0;
};

/// The whole `text` through a WordTimingWriter.
std::string renumberWordTimings(std::string_view text, const WordTimeShift& shift);

}  // namespace tesmoro
