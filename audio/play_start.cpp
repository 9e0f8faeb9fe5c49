/*
 * Finds where a piece starts to play: its first audio packet's time, replaced by the stamped time
 * of the first decoded frame with samples when one comes within 500 packets. For MP3 it also notes
 * whether the first packet refers to earlier frames.
 */
#include "audio/play_start.h"

#include <optional>

#include "audio/mp3_frames.h"

namespace tesmoro::audio {

// End of file gives false, other codes go through check(), and packets of other streams are
// skipped.
bool OpenPiece::readPacket(Packet& packet) const {
    for (;;) {
        packet.unref();
        const int code = input.readFrame(packet.get());
        if (code == AVERROR_EOF)
            return false;
        check(code, FailureKind::ReadAudio, input.path());
        if (packet->stream_index == stream)
            return true;
    }
}

PlayStart readPlayStart(const OpenedFile& file, const ProgressCallback& progress) {
    PlayStart start;
    const OpenPiece piece(file, progress);
    Packet packet;
    if (!piece.readPacket(packet)) {
        start.noAudio = true;
        return start;
    }
    const std::int64_t firstTicks = packetTime(*packet.get());
    // A first packet with no time counts as starting at 0.
    start.firstPacket = piece.stamp(firstTicks == AV_NOPTS_VALUE ? 0 : firstTicks);
    start.playStart = start.firstPacket;
    start.reservoirStart = piece.audio()->codecpar->codec_id == AV_CODEC_ID_MP3 &&
                           refersToEarlierFrames(*packet.get());
    std::optional<PlayingDecoder> decoder;
    try {
        decoder.emplace(piece);
    } catch (const JobFailure& failure) {
        // A decoder that cannot open leaves the first packet's time as the start; only running out
        // of memory still fails.
        if (failure.facts().kind == FailureKind::OutOfMemory)
            throw;
        return start;
    }
    bool found = false;
    const auto firstSound = [&](const AVFrame& frame) {
        if (frame.nb_samples <= 0)
            return true;
        const std::int64_t ticks = frameTime(frame);
        if (ticks != AV_NOPTS_VALUE)
            start.playStart = piece.stamp(ticks);
        found = true;
        return false;
    };
    // A frame comes within a few packets for every codec; a file that gives none in
    // hundreds is taken to play from its first packet.
    for (int fed = 0; fed < 500; ++fed) {
        if (!decoder->decode(packet.get(), firstSound))
            return start;
        if (!piece.readPacket(packet)) {
            // An empty packet drains frames the decoder still holds, so a short file can still
            // give its first sound.
            decoder->decode(nullptr, firstSound);
            return start;
        }
    }
    return start;
}

}  // namespace tesmoro::audio
