#include "audio/gapless_trim.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "audio/ffmpeg_objects.h"

namespace tesmoro::audio {

namespace {

bool named(const AVOutputFormat* muxer, std::string_view name) {
    return muxer != nullptr && std::string_view(muxer->name) == name;
}

bool isMatroska(const AVOutputFormat* muxer) {
    return named(muxer, "matroska") || named(muxer, "webm");
}

bool isMp4(const AVOutputFormat* muxer) {
    return named(muxer, "mp4") || named(muxer, "ipod") || named(muxer, "mov");
}

void putLittleEndian32(std::uint8_t* bytes, std::int64_t value) {
    const auto number = static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, 0xFFFFFFFF));
    for (int k = 0; k < 4; ++k)
        bytes[k] = static_cast<std::uint8_t>(number >> (8 * k));
}

}  // namespace

GaplessRule gaplessRule(const AVCodecParameters& codec, const AVOutputFormat* muxer) {
    const AVCodecID id = codec.codec_id;
    if (id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT)
        return {.rule = CutRule::Sample};
    // The LAME tag holds an encoder delay of at most 4095 samples, and a decoder adds
    // 529 of its own: a piece may drop up to 4624 samples at its start. Taking all it
    // can hold gives at least three whole frames of pre-roll, for the bit reservoir
    // (a frame's data may begin in the frames before it) and the MDCT overlap.
    if (id == AV_CODEC_ID_MP3 && named(muxer, "mp3"))
        return {CutRule::TrimFields, 4624 - 1151, 4624, false, "LAME tag"};
    // An edit list may start anywhere; two frames settle the MDCT overlap, with SBR's
    // delay as well.
    if (id == AV_CODEC_ID_AAC && isMp4(muxer))
        return {CutRule::TrimFields, 2048, 1 << 30, true, "edit list"};
    // Opus settles in 80 ms; its pre-skip is 16 bits.
    if (id == AV_CODEC_ID_OPUS && (named(muxer, "ogg") || named(muxer, "opus")))
        return {CutRule::TrimFields, 3840, 65535, true, "pre-skip and last granule"};
    if (id == AV_CODEC_ID_OPUS && isMatroska(muxer))
        return {CutRule::TrimFields, 3840, 65535, false, "CodecDelay and DiscardPadding"};
    if (id == AV_CODEC_ID_VORBIS)
        return {.rule = CutRule::SilentFirstPacket};
    return {.rule = CutRule::PacketBoundary};
}

PieceCut pieceCutOf(CutRule rule) {
    switch (rule) {
        case CutRule::Sample:
            return PieceCut::OnTheSample;
        case CutRule::TrimFields:
            return PieceCut::TrimFields;
        case CutRule::SilentFirstPacket:
        case CutRule::PacketBoundary:
            break;
    }
    return PieceCut::PacketBoundary;
}

std::int64_t opusPacketSamples(const AVPacket& packet) {
    if (packet.size < 1)
        return 0;
    const int toc = packet.data[0];
    const int config = toc >> 3;
    // Samples of one frame at 48 kHz: SILK 10, 20, 40, 60 ms; hybrid 10, 20 ms; CELT
    // 2.5, 5, 10, 20 ms.
    std::int64_t frame = 0;
    if (config < 12) {
        constexpr std::int64_t kSilk[] = {480, 960, 1920, 2880};
        frame = kSilk[config & 3];
    } else if (config < 16) {
        frame = (config & 1) != 0 ? 960 : 480;
    } else {
        constexpr std::int64_t kCelt[] = {120, 240, 480, 960};
        frame = kCelt[config & 3];
    }
    std::int64_t frames = 1;
    switch (toc & 3) {
        case 0:
            break;
        case 1:
        case 2:
            frames = 2;
            break;
        default:
            if (packet.size < 2)
                return 0;
            frames = packet.data[1] & 0x3F;
    }
    return frames * frame;
}

SkipSamples skipSamplesOf(const AVPacket& packet) {
    std::size_t size = 0;
    const std::uint8_t* data = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (data == nullptr || size < 10)
        return {};
    return {littleEndian32(data), littleEndian32(data + 4)};
}

void setSkipSamples(AVPacket& packet, SkipSamples skip) {
    // FFmpeg 5.1 cannot remove one kind of side data: a packet that had some gets
    // zeros, which drop nothing.
    std::size_t size = 0;
    std::uint8_t* data = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (data == nullptr || size < 10) {
        if (skip.start <= 0 && skip.end <= 0)
            return;
        data = allocated(av_packet_new_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, 10));
        size = 10;
    }
    std::memset(data, 0, size);
    putLittleEndian32(data, skip.start);
    putLittleEndian32(data + 4, skip.end);
}

void setOpusPreSkip(AVCodecParameters& codec, std::int64_t samples) {
    const auto preSkip = static_cast<int>(std::clamp<std::int64_t>(samples, 0, 65535));
    codec.initial_padding = preSkip;
    // OpusHead: "OpusHead", version, channels, then the pre-skip, little-endian.
    if (codec.extradata != nullptr && codec.extradata_size >= 12 &&
        std::memcmp(codec.extradata, "OpusHead", 8) == 0) {
        codec.extradata[10] = static_cast<std::uint8_t>(preSkip & 0xFF);
        codec.extradata[11] = static_cast<std::uint8_t>(preSkip >> 8);
    }
}

HeldPacket& PreRoll::keep(const AVPacket& packet, std::int64_t first, std::int64_t samples) {
    HeldPacket held;
    // A reference fails only for want of memory.
    if (av_packet_ref(held.packet.get(), &packet) < 0)
        throw JobFailure({.kind = FailureKind::OutOfMemory});
    held.first = first;
    held.samples = samples;
    m_packets.push_back(std::move(held));
    return m_packets.back();
}

void PreRoll::forget() {
    // A cut falls after the start of the last packet, so a packet that starts more
    // than the longest skip before it is no start for any.
    const std::int64_t latest = m_packets.back().first;
    while (m_packets.size() > 1 && m_packets[1].first <= latest - m_rule.mostSkip)
        m_packets.pop_front();
}

std::size_t PreRoll::startFor(std::int64_t cut) const {
    std::size_t start = 0;
    while (start + 1 < m_packets.size() && cut - m_packets[start].first > m_rule.mostSkip)
        ++start;
    while (start + 1 < m_packets.size() && cut - m_packets[start + 1].first >= m_rule.leastPreRoll)
        ++start;
    return start;
}

}  // namespace tesmoro::audio
