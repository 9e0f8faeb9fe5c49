// The plan of a cut as the recording is walked: the planned cuts in turn, and the
// progress shown over the passes of the cut.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/audio_tools.h"

namespace tesmoro::audio {

inline constexpr AVRational kHundredths{1, 100};

/// The planned sample of a cut `hundredths` in: hundredths x rate / 100, rounded half up.
std::int64_t plannedSample(std::int64_t hundredths, int rate);

// The planned cuts in hundredths: every fixed length, or each listed time.
class CutTimes {
public:
    explicit CutTimes(const AudioCutRequest& request)
        : m_length(request.fixedLength), m_times(request.cuts) {}

    std::optional<std::int64_t> next() const {
        if (m_length > 0) {
            std::int64_t time = 0;
            if (__builtin_mul_overflow(m_length, m_step, &time))
                return std::nullopt;
            return time;
        }
        if (m_step <= static_cast<std::int64_t>(m_times.size()))
            return m_times[static_cast<std::size_t>(m_step - 1)];
        return std::nullopt;
    }

    void pass() { ++m_step; }

    /// How many planned cuts are behind.
    std::size_t passed() const { return static_cast<std::size_t>(m_step - 1); }

    /// The last planned cut behind, where the piece under way was planned to start; 0
    /// before the first.
    std::int64_t lastPassed() const {
        if (m_step == 1)
            return 0;
        return m_length > 0 ? m_length * (m_step - 1)
                            : m_times[static_cast<std::size_t>(m_step - 2)];
    }

    /// How many pieces a recording `duration` long (AV_TIME_BASE units) gives, when
    /// that does not hang on the last packets: none when a planned cut lies within a
    /// second of the end, of the start or of another cut (there a piece of padding
    /// alone, or of no sound, joins its neighbour), or the count passes `most`.
    std::optional<std::size_t> piecesFor(std::int64_t duration, std::size_t most) const;

private:
    std::int64_t m_length;
    std::vector<std::int64_t> m_times;
    std::int64_t m_step = 1;
};

// The progress shown over the passes of a cut: each pass's share of the file read maps
// into its own part of the whole, and the host is asked whether to go on at every
// thousandth of a pass, even when the share shown cannot move (a pass run again).
class Progress {
public:
    explicit Progress(const ProgressCallback& callback) : m_callback(callback) {}

    /// The next pass shows from `from` to `to`.
    void startPass(double from, double to) {
        m_from = std::max(from, m_shown);
        m_to = std::max(to, m_from);
        m_asked = 0;
    }

    /// `fraction` of the pass is done; false when the host says stop.
    bool at(double fraction) {
        if (!m_callback || fraction < m_asked + 0.001)
            return true;
        m_asked = fraction;
        m_shown = std::max(m_shown, m_from + (m_to - m_from) * std::min(fraction, 1.0));
        return m_callback(m_shown);
    }

    bool done() {
        m_shown = 1.0;
        return !m_callback || m_callback(1.0);
    }

private:
    const ProgressCallback& m_callback;
    double m_from = 0;
    double m_to = 1;
    double m_asked = 0;
    double m_shown = 0;
};

}  // namespace tesmoro::audio
