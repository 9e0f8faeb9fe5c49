// How a cut meets the sound, per codec and container: which packets a piece starts
// with, and which of the container's own fields tell a player the samples to drop at
// its start and at its end, so that pieces played one after another give the
// recording back with nothing lost or repeated.
#pragma once

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include <cstddef>
#include <cstdint>
#include <deque>

#include "audio/ffmpeg_objects.h"
#include "engine/audio_tools.h"

namespace tesmoro::audio {

enum class CutRule {
    // PCM: a packet is split at the very sample.
    Sample,
    // The packets are kept whole; a piece starts some packets before its cut (pre-roll,
    // for the decoder to settle) and says in its container how many samples to drop at
    // its start and at its end: MP3's LAME tag, MP4's edit list, Opus's pre-skip, last
    // granule, CodecDelay and DiscardPadding.
    TrimFields,
    // No start field the players honour, and a decoder that gives no sound for its
    // first packet (Vorbis): a piece starts with the packet whose end is at or after
    // the cut and plays from that end; the piece before keeps that packet as its last,
    // so the sound runs on from one to the next.
    SilentFirstPacket,
    // A decoder that plays its first packet (AAC in ADTS or Matroska, FLAC): a piece
    // starts on the first packet at or after the cut, the piece before ends before it.
    PacketBoundary,
};

struct GaplessRule {
    CutRule rule = CutRule::PacketBoundary;
    // TrimFields: the fewest samples a piece decodes before its cut when the recording
    // has them, and the most its start field can hold.
    std::int64_t leastPreRoll = 0;
    std::int64_t mostSkip = 0;
    // The end is trimmed by the last packet's duration (MP4's sample table, Ogg's last
    // granule), else by skip side data (the LAME tag, DiscardPadding).
    bool endByDuration = false;
    // The fields written, for the verbose listing.
    const char* fields = "";
};

/// The rule for the recording's audio stream written by `muxer`.
GaplessRule gaplessRule(const AVCodecParameters& codec, const AVOutputFormat* muxer);

/// How pieces are cut under `rule`, for the verbose listing.
PieceCut pieceCutOf(CutRule rule);

/// The samples an Opus packet holds, from its table of contents; 0 when it is too
/// short to tell.
std::int64_t opusPacketSamples(const AVPacket& packet);

/// The samples at the start and at the end of `packet` its skip side data drops.
struct SkipSamples {
    std::int64_t start = 0;
    std::int64_t end = 0;
};
SkipSamples skipSamplesOf(const AVPacket& packet);

/// Replaces `packet`'s skip side data with `skip`, or removes it when both are 0.
/// Fails with OutOfMemory.
void setSkipSamples(AVPacket& packet, SkipSamples skip);

/// The Opus header of `codec` says that players drop `samples` at the start (its
/// pre-skip, and FFmpeg's initial padding, which Matroska writes as CodecDelay).
void setOpusPreSkip(AVCodecParameters& codec, std::int64_t samples);

}  // namespace tesmoro::audio

namespace tesmoro::audio {

/// A packet kept for pre-roll, with its place in the recording in samples: `first`
/// counts from the recording's first packet, `samples` is how many it decodes to.
struct HeldPacket {
    Packet packet;
    std::int64_t first = 0;
    std::int64_t samples = 0;
    std::int64_t end() const { return first + samples; }
};

/// The last packets read, as many as a piece's pre-roll can need.
class PreRoll {
public:
    explicit PreRoll(const GaplessRule& rule) : m_rule(rule) {}

    /// Keeps a reference to `packet`; fails with OutOfMemory.
    HeldPacket& keep(const AVPacket& packet, std::int64_t first, std::int64_t samples);

    /// Drops what no later cut can start from; not while a piece waits to begin.
    void forget();

    /// The packet a piece whose first played sample is `cut` starts with: the latest
    /// that gives it the least pre-roll, within what its start field can hold; the
    /// earliest kept when the recording starts too close to the cut.
    std::size_t startFor(std::int64_t cut) const;

    std::size_t size() const { return m_packets.size(); }
    HeldPacket& operator[](std::size_t k) { return m_packets[k]; }
    HeldPacket& last() { return m_packets.back(); }

private:
    GaplessRule m_rule;
    std::deque<HeldPacket> m_packets;
};

}  // namespace tesmoro::audio
