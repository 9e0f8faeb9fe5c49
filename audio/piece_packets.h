// What one pass over a piece's packets tells of how it joins its neighbours: how long
// its packets last, whether it trims its own end, and marks of its first and last
// packets, by which copies that overlap are matched.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "audio/exact_time.h"
#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// A packet known by its bytes (a hash and its size) and where it starts on the
/// piece's own time line.
struct PacketMark {
    std::uint64_t hash = 0;
    int size = 0;
    ExactTime at;

    bool sameBytes(const PacketMark& other) const {
        return hash == other.hash && size == other.size;
    }
};

struct PacketSummary {
    AVCodecID codec = AV_CODEC_ID_NONE;
    bool matroska = false;  // read as Matroska or WebM
    /// The sum of the packet durations; empty when a packet does not say how long it is.
    std::optional<ExactTime> length;
    /// The piece says how many samples at its end a player drops (an MP3's LAME tag, an
    /// Ogg page's granule, Matroska's DiscardPadding): it was written to end exactly.
    bool trimsItsEnd = false;
    /// An MP4 states a length shorter than its packets (its edit list's, without the
    /// encoder's padding), though FFmpeg's decoder plays every packet.
    bool statesAShorterLength = false;
    std::size_t count = 0;         // how many packets it holds
    std::vector<PacketMark> head;  // its first packets
    std::vector<PacketMark> tail;  // its last packets
};

/// How many packets at each end are kept: more than a copy's overlap or pre-roll takes.
inline constexpr std::size_t kMarkedPackets = 48;

/// Reads every audio packet of `file` once.
PacketSummary readPacketSummary(const OpenedFile& file, const ProgressCallback& progress);

/// Where `next` starts among the last packets of `before`, when `next` opens with a
/// copy of them: the index into `before.tail` of the first shared packet. A match
/// counts only when one of the shared packets occurs nowhere else in `before.tail`, so
/// that runs of identical packets (digital silence) are no evidence, and when `before`
/// holds more than the shared packets: a piece given twice is no overlap.
std::optional<std::size_t> sharedPackets(const PacketSummary& before, const PacketSummary& next);

}  // namespace tesmoro::audio
