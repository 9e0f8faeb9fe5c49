#include "audio/piece_packets.h"

extern "C" {
#include <libavcodec/packet.h>
}

#include <algorithm>
#include <string_view>

#include "audio/ffmpeg_objects.h"
#include "audio/play_start.h"

namespace tesmoro::audio {

namespace {

std::uint64_t hashOf(const AVPacket& packet) {
    const std::string_view bytes(reinterpret_cast<const char*>(packet.data),
                                 static_cast<std::size_t>(packet.size));
    return std::hash<std::string_view>{}(bytes);
}

// Skip-samples side data holds the samples dropped at the start (bytes 0-3) and at
// the end (bytes 4-7).
bool dropsEndSamples(const AVPacket& packet) {
    std::size_t size = 0;
    const std::uint8_t* data = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    return data != nullptr && size >= 8 && littleEndian32(data + 4) > 0;
}

}  // namespace

PacketSummary readPacketSummary(const OpenedFile& file, const ProgressCallback& progress) {
    PacketSummary summary;
    const OpenPiece piece(file, progress);
    summary.codec = piece.audio()->codecpar->codec_id;
    summary.matroska =
        std::string_view(piece.input->iformat->name).find("matroska") != std::string_view::npos;
    // AAC and MP3 packets each hold one frame of a fixed size; an MP4 states a shorter
    // duration for its last one where its edit list ends, yet the decoder plays it
    // whole, and a copy's next piece starts after all of it.
    const AVCodecParameters& codec = *piece.audio()->codecpar;
    std::int64_t frameTicks = 0;
    if ((summary.codec == AV_CODEC_ID_AAC || summary.codec == AV_CODEC_ID_MP3) &&
        codec.frame_size > 0 && codec.sample_rate > 0) {
        frameTicks = av_rescale_q(codec.frame_size, AVRational{1, codec.sample_rate},
                                  piece.audio()->time_base);
    }
    Packet packet;
    std::int64_t ticks = 0;
    bool durationsKnown = true;
    std::optional<std::int64_t> next;  // where the packet after the last one starts
    std::vector<PacketMark> ring;      // the last packets, oldest at `oldest`
    std::size_t oldest = 0;
    while (piece.readPacket(packet)) {
        // A packet without a time stamp follows the one before it.
        std::int64_t at = packetTime(*packet.get());
        if (at == AV_NOPTS_VALUE)
            at = next.value_or(0);
        const PacketMark mark{
            .hash = hashOf(*packet.get()), .size = packet->size, .at = piece.stamp(at)};
        ++summary.count;
        if (summary.head.size() < kMarkedPackets)
            summary.head.push_back(mark);
        if (ring.size() < kMarkedPackets) {
            ring.push_back(mark);
        } else {
            ring[oldest] = mark;
            oldest = (oldest + 1) % ring.size();
        }
        if (packet->duration <= 0)
            durationsKnown = false;
        const std::int64_t duration = std::max(packet->duration, frameTicks);
        ticks += duration;
        next = at + duration;
        if (dropsEndSamples(*packet.get()))
            summary.trimsItsEnd = true;
    }
    summary.tail.reserve(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i)
        summary.tail.push_back(ring[(oldest + i) % ring.size()]);
    if (durationsKnown)
        summary.length = piece.stamp(ticks);
    const std::string_view names = piece.input->iformat->name;
    const std::int64_t stated = piece.audio()->duration;
    summary.statesAShorterLength =
        names.find("mp4") != std::string_view::npos && stated > 0 && stated < ticks;
    return summary;
}

std::optional<std::size_t> sharedPackets(const PacketSummary& before, const PacketSummary& next) {
    const std::vector<PacketMark>& tail = before.tail;
    const auto unique = [&](const PacketMark& mark) {
        std::size_t seen = 0;
        for (const PacketMark& other : tail)
            seen += other.sameBytes(mark) ? 1U : 0U;
        return seen == 1;
    };
    // The longest run wins: the last packets of `before`, all of them again at the
    // start of `next`.
    for (std::size_t shared = std::min(tail.size(), next.head.size()); shared > 0; --shared) {
        const std::size_t from = tail.size() - shared;
        if (shared >= before.count)
            continue;
        bool same = true;
        bool evidence = false;
        for (std::size_t i = 0; i < shared && same; ++i) {
            same = tail[from + i].sameBytes(next.head[i]);
            evidence = evidence || unique(tail[from + i]);
        }
        if (same && evidence)
            return from;
    }
    return std::nullopt;
}

}  // namespace tesmoro::audio
