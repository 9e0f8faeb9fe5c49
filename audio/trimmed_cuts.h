// The walk of a recording whose pieces keep whole packets and say in their container's
// fields what a player drops (audio/gapless_trim.h, CutRule::TrimFields): where each
// piece starts and ends, to the sample, and which packets it holds.
#pragma once

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include <cstddef>
#include <cstdint>
#include <optional>

#include "audio/exact_time.h"
#include "audio/ffmpeg_objects.h"
#include "audio/gapless_trim.h"
#include "audio/planned_cuts.h"

namespace tesmoro::audio {

/// What a walk of the recording's packets asks of the pieces it cuts.
class PieceSink {
public:
    /// Begins the next piece with the packet `startTicks` after the recording's first;
    /// its decoder drops `startSkip` samples at its start (-1: what it would anyway).
    virtual void beginPiece(std::int64_t startTicks, std::int64_t startSkip) = 0;
    virtual void endPiece() = 0;
    /// Writes a packet of the piece under way (nothing when only counting), its times
    /// `shift` later in `base` than in the piece.
    virtual void putPacket(AVPacket& packet, std::int64_t shift, AVRational base) = 0;

protected:
    ~PieceSink() = default;
};

/// Counts in the samples the decoder puts out from the recording's first packet, so
/// that the recording's own skip (`recordingSkip`) comes first. The packet holding the
/// sample before a cut ends its piece, its surplus dropped at the end; the next piece
/// starts some packets earlier, for pre-roll, and drops everything before its cut.
class TrimmedCuts {
public:
    TrimmedCuts(const AVStream& stream, const GaplessRule& rule, ExactTime recordingSkip,
                CutTimes& plan, PieceSink& sink);

    /// Takes the recording's next packet, `fromFirst` ticks after its first.
    void take(const AVPacket& packet, std::int64_t fromFirst);

    /// The piece under way: its first played sample in the whole recording, and the
    /// packets it decodes before that sample.
    ExactTime pieceStart() const;
    int preRoll() const { return m_preRollPackets; }

private:
    std::int64_t packetSamples(const AVPacket& packet) const;
    std::optional<std::int64_t> nextCut() const;
    void begin(bool withLast);
    void write(const HeldPacket& held, std::int64_t endSkip);

    const AVStream& m_stream;
    GaplessRule m_rule;
    CutTimes& m_plan;
    PieceSink& m_sink;
    int m_rate;
    // Where a sample is a whole number of ticks, sample places come straight from the
    // time stamps; else (Matroska's milliseconds) from the packets' lengths.
    bool m_exactSamples;
    std::int64_t m_recordingSkip;
    std::int64_t m_nextSample = 0;
    PreRoll m_kept;
    bool m_open = false;
    bool m_pending = false;  // a piece waits for its first sound
    std::int64_t m_pendingCut = 0;
    std::size_t m_pendingFrom = 0;
    std::int64_t m_pieceCut = 0;  // the first played sample of the piece under way
    std::size_t m_piecePackets = 0;
    int m_preRollPackets = 0;
};

/// Vorbis (CutRule::SilentFirstPacket): the packet whose sound ends at or after a cut
/// ends the piece before and starts the next, whose decoder gives no sound for it; the
/// next piece plays from that packet's end, where the piece before stops.
class PrimedCuts {
public:
    /// `skipTicks` is what the recording's decoder drops at its start.
    PrimedCuts(const AVStream& stream, std::int64_t skipTicks, CutTimes& plan, PieceSink& sink)
        : m_stream(stream), m_skipTicks(skipTicks), m_plan(plan), m_sink(sink) {}

    void take(const AVPacket& packet, std::int64_t fromFirst);

private:
    const AVStream& m_stream;
    std::int64_t m_skipTicks;
    CutTimes& m_plan;
    PieceSink& m_sink;
    bool m_open = false;
    Packet m_start;  // the packet the next piece starts with, once one follows it
    bool m_holding = false;
    std::int64_t m_startTicks = 0;
    std::int64_t m_shift = 0;  // the first packet's ticks of the piece under way
};

}  // namespace tesmoro::audio
