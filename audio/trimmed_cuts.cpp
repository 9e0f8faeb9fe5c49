/*
 * Walks a recording's packets in order and hands them to a PieceSink, split into pieces at the
 * planned cuts. TrimmedCuts counts sample places from the recording's first packet, with the
 * recording's own start skip included. It keeps recent packets for pre-roll and ends a piece with
 * the packet that reaches past a cut, trimming that packet's surplus at its end. It opens the next
 * piece only once a packet brings sound past the cut. PrimedCuts instead ends a piece with the
 * packet whose played end reaches a cut and starts the next piece with that same packet. Both take
 * cuts from the shared CutTimes plan through next() and pass().
 */
#include "audio/trimmed_cuts.h"

#include <algorithm>

extern "C" {
#include <libavutil/mathematics.h>
}

#include "audio/ffmpeg_objects.h"

namespace tesmoro::audio {

// A sample is a whole number of ticks when den divides evenly by rate times num: base 1/44100 at
// 44100 Hz gives 44100 % 44100 == 0, but Matroska's 1/1000 at 48000 Hz gives 1000 % 48000 != 0.
// num > 0 is tested first. Any skip other than Opus's is turned into samples rounded to nearest:
// 13 ticks per 1000 at 48000 Hz give 624.
TrimmedCuts::TrimmedCuts(const AVStream& stream, const GaplessRule& rule, ExactTime recordingSkip,
                         CutTimes& plan, PieceSink& sink)
    : m_stream(stream),
      m_rule(rule),
      m_plan(plan),
      m_sink(sink),
      m_rate(stream.codecpar->sample_rate),
      m_exactSamples(stream.time_base.num > 0 &&
                     stream.time_base.den % (std::int64_t{m_rate} * stream.time_base.num) == 0),
      // Opus states its skip exactly; Matroska's time stamps round it to milliseconds.
      m_recordingSkip(stream.codecpar->codec_id == AV_CODEC_ID_OPUS
                          ? stream.codecpar->initial_padding
                          : av_rescale_rnd(recordingSkip.ticks, m_rate, recordingSkip.perSecond,
                                           AV_ROUND_NEAR_INF)),
      m_kept(rule) {}

ExactTime TrimmedCuts::pieceStart() const {
    // The piece's cut includes the recording's skip; taking it away gives the place on the played
    // timeline, so a cut at 45205 with a skip of 1105 is sample 44100, which is one second at
    // 44100 Hz.
    return sampleTime(m_pieceCut - m_recordingSkip, m_rate);
}

// The samples a packet decodes to: Opus says so in its first bytes.
std::int64_t TrimmedCuts::packetSamples(const AVPacket& packet) const {
    // Opus's own count is used only when it reads as a positive number; otherwise the next two
    // sources are tried in turn.
    if (m_stream.codecpar->codec_id == AV_CODEC_ID_OPUS) {
        if (const std::int64_t samples = opusPacketSamples(packet); samples > 0)
            return samples;
    }
    // av_rescale_q rounds to nearest: a duration of 26 ticks in 1/1000 at 44100 Hz is 1146.6
    // samples, which becomes 1147.
    if (packet.duration > 0)
        return av_rescale_q(packet.duration, m_stream.time_base, AVRational{1, m_rate});
    // The last resort is the codec's frame size, held at 0 or above when the stream gives none.
    return std::max(m_stream.codecpar->frame_size, 0);
}

std::optional<std::int64_t> TrimmedCuts::nextCut() const {
    const std::optional<std::int64_t> next = m_plan.next();
    if (!next)
        return std::nullopt;
    // Adding the skip puts the planned cut on the same count as take's sample places: a cut at one
    // second with a skip of 1105 lands on sample 45205 at 44100 Hz.
    return plannedSample(*next, m_rate) + m_recordingSkip;
}

void TrimmedCuts::take(const AVPacket& packet, std::int64_t fromFirst) {
    const std::int64_t samples = packetSamples(packet);
    // Exact time bases take each packet's place from its stamp. Otherwise places run on from the
    // previous packet's end, so a rounded Matroska stamp never shifts a sample.
    const std::int64_t first =
        m_exactSamples ? av_rescale_q(fromFirst, m_stream.time_base, AVRational{1, m_rate})
                       : m_nextSample;
    m_nextSample = first + samples;
    // end is where this packet's decoded samples stop, on the same count as first; ownEnd below is
    // taken off it to find where its sound stops.
    const std::int64_t end = m_kept.keep(packet, first, samples).end();
    // What the recording itself drops at its end.
    const std::int64_t ownEnd = skipSamplesOf(packet).end;
    // The first packet seen starts a waiting piece whose cut is its own first sample plus the
    // skip, and whose pre-roll begins with this packet.
    if (!m_open && !m_pending) {
        m_pending = true;
        m_pendingCut = first + m_recordingSkip;
        m_pendingFrom = m_kept.size() - 1;
    }
    // Cuts with no sound between them make one: a piece begins only with sound.
    if (m_pending && end - ownEnd <= m_pendingCut) {
        // Example: sound up to 1500 (end 2000 less ownEnd 500) against a waiting cut at 1600 gives
        // no sound past the cut. The piece keeps waiting, and any cut up to 2000 is passed over
        // into it.
        while (nextCut() && *nextCut() <= end)
            m_plan.pass();
        return;
    }
    if (m_pending)
        begin(false);
    std::optional<std::int64_t> cut;
    // Every cut at or before this packet's end is passed, and only the last is kept, so several
    // cuts inside one packet make a single boundary.
    for (auto next = nextCut(); next && *next <= end; next = nextCut()) {
        cut = *next;
        m_plan.pass();
    }
    if (!cut || *cut <= m_pieceCut) {
        // With no cut, or with a cut not after the piece's own start, the packet joins the piece
        // whole, dropping only what the recording itself drops at its end.
        write(m_kept.last(), ownEnd);
        m_kept.forget();
        return;
    }
    // The packet holding the cut ends the piece, dropping its samples from the cut on, and never
    // less than the recording's own drop: end 50000 with a cut at 49000 drops 1000.
    write(m_kept.last(), std::max(end - *cut, ownEnd));
    m_open = false;
    m_sink.endPiece();
    // The next piece waits from this cut, its pre-roll starting at the kept packet startFor picks.
    // When this packet has sound past the cut, the piece opens at once and the packet is written
    // to it again.
    m_pending = true;
    m_pendingCut = *cut;
    m_pendingFrom = m_kept.startFor(*cut);
    if (end - ownEnd > *cut)
        begin(true);
}

// Begins the piece waiting for sound, with its pre-roll: the packets kept from its
// first on, the last one too when `withLast`.
void TrimmedCuts::begin(bool withLast) {
    m_pending = false;
    m_open = true;
    // The start skip runs from the first pre-roll sample to the cut: pre-roll starting at 47000
    // with a cut at 49000 gives 2000.
    m_sink.beginPiece(0, m_pendingCut - m_kept[m_pendingFrom].first);
    m_pieceCut = m_pendingCut;
    m_piecePackets = 0;
    m_preRollPackets = 0;
    // Without withLast, the newest kept packet is left for take to write with its end trim.
    const std::size_t until = m_kept.size() - (withLast ? 0 : 1);
    for (std::size_t k = m_pendingFrom; k < until; ++k) {
        // A kept packet that ends at or before the cut gives none of the piece's sound, and only
        // such packets count as its pre-roll.
        if (m_kept[k].end() <= m_pieceCut)
            ++m_preRollPackets;
        write(m_kept[k], 0);
    }
}

// Writes a kept packet at its sample place, the piece's first dropping what comes
// before the cut, and `endSkip` samples dropped at its end.
void TrimmedCuts::write(const HeldPacket& held, std::int64_t endSkip) {
    // Only the piece's first packet carries a start skip, which reaches from its first sample to
    // the cut, so every pre-roll sample before the cut is dropped.
    const std::int64_t startSkip = m_piecePackets == 0 ? m_pieceCut - held.first : 0;
    ++m_piecePackets;
    Packet out;
    if (av_packet_ref(out.get(), held.packet.get()) < 0)
        throw JobFailure({.kind = FailureKind::OutOfMemory});
    // Times are set in samples, in base 1/m_rate, which is the base passed to putPacket along with
    // the piece's cut as the shift.
    out->pts = out->dts = held.first;
    out->duration = held.samples;
    // Under endByDuration the end drop also shortens the duration, which is kept at 1 or more:
    // 1152 samples less 300 gives 852.
    if (m_rule.endByDuration && endSkip > 0)
        out->duration = std::max<std::int64_t>(held.samples - endSkip, 1);
    setSkipSamples(*out.get(), {startSkip, endSkip});
    m_sink.putPacket(*out.get(), m_pieceCut, AVRational{1, m_rate});
}

void PrimedCuts::take(const AVPacket& packet, std::int64_t fromFirst) {
    const AVRational base = m_stream.time_base;
    // The packet's played end on the recording's timeline is its offset plus its duration, less
    // what the decoder drops at the start. A cut counts as reached when this end is at or past it,
    // compared across time bases.
    const std::int64_t playedEnd =
        fromFirst + std::max<std::int64_t>(packet.duration, 0) - m_skipTicks;
    bool cut = false;
    for (auto next = m_plan.next(); next && av_compare_ts(playedEnd, base, *next, kHundredths) >= 0;
         next = m_plan.next()) {
        m_plan.pass();
        cut = true;
    }
    Packet copy;
    if (av_packet_ref(copy.get(), &packet) < 0)
        throw JobFailure({.kind = FailureKind::OutOfMemory});
    // The first packet opens the first piece, shifted by its own offset so that it sits at 0 in
    // the piece.
    if (!m_open) {
        m_open = true;
        m_shift = fromFirst;
        m_sink.beginPiece(fromFirst, -1);
        m_sink.putPacket(*copy.get(), m_shift, base);
        return;
    }
    // A packet held from an earlier cut opens the next piece only now that another packet follows
    // it, so a cut reached by the very last packet opens no piece after it.
    if (m_holding) {
        m_sink.endPiece();
        m_shift = m_startTicks;
        m_sink.beginPiece(m_startTicks, -1);
        m_sink.putPacket(*m_start.get(), m_shift, base);
        m_start.unref();
        m_holding = false;
    }
    // The packet that reaches a cut is still written below to the piece under way, and a reference
    // to it is held to start the next piece.
    if (cut) {
        if (av_packet_ref(m_start.get(), &packet) < 0)
            throw JobFailure({.kind = FailureKind::OutOfMemory});
        m_holding = true;
        m_startTicks = fromFirst;
    }
    m_sink.putPacket(*copy.get(), m_shift, base);
}

}  // namespace tesmoro::audio
