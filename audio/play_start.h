// Where a file starts playing when FFmpeg decodes it alone: the one measure that the cut
// takes of each piece it writes and that `--piece` takes of each piece it is given.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "audio/exact_time.h"
#include "audio/ffmpeg_objects.h"
#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// An opened file, its audio stream chosen and every other stream left unread.
struct OpenPiece {
    OpenPiece(const OpenedFile& file, const ProgressCallback& progress)
        : input(file, progress), stream(input.onlyAudioStream()) {}

    AVStream* audio() const { return input->streams[stream]; }
    ExactTime stamp(std::int64_t ticks) const { return exactTime(ticks, audio()->time_base); }

    /// The next packet of the audio stream into `packet`; false at the end.
    bool readPacket(Packet& packet) const;

    MediaInput input;
    int stream;
};

/// Decodes as a player does: frames that cannot be decoded are passed over, as FFmpeg's
/// own tools pass over them, and every sample the decoder puts out is counted.
class PlayingDecoder {
public:
    explicit PlayingDecoder(const OpenPiece& piece)
        : m_piece(piece), m_decoder(piece.input, piece.stream) {}

    /// Hands `packet` (nullptr: the end) to the decoder; calls `take` with each frame
    /// that comes out. Stops early, giving false, when `take` gives false.
    template <typename Take>
    bool decode(const AVPacket* packet, Take&& take) {
        const int sent = avcodec_send_packet(m_decoder.get(), packet);
        if (sent != AVERROR_INVALIDDATA)
            check(sent, FailureKind::ReadAudio, m_piece.input.path());
        for (;;) {
            const int code = avcodec_receive_frame(m_decoder.get(), m_frame.get());
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return true;
            if (code == AVERROR_INVALIDDATA)
                continue;
            check(code, FailureKind::ReadAudio, m_piece.input.path());
            const bool goOn = take(*m_frame.get());
            m_frame.unref();
            if (!goOn)
                return false;
        }
    }

private:
    const OpenPiece& m_piece;
    Decoder m_decoder;
    Frame m_frame;
};

/// What the first look at a file finds: where its packets and its played sound start on
/// its own timeline, and whether it says it was copied out of a longer stream.
struct PlayStart {
    ExactTime firstPacket = {};   // the time stamp of its first audio packet
    ExactTime playStart = {};     // the time stamp of the first sample its decoder puts out
    bool reservoirStart = false;  // an MP3 whose first frame takes data from earlier ones
    bool noAudio = false;         // not one audio packet: the file lasts no time

    /// The samples the decoder drops before the first one it plays: an encoder's delay
    /// its headers declare (an MP3's LAME tag, an MP4's edit list, Opus's pre-skip), a
    /// first packet that gives no sound (Vorbis), a first frame it cannot use.
    ExactTime skip() const { return playStart - firstPacket; }
};

/// Reads `file`'s start. A file FFmpeg has no decoder for plays from its first packet.
PlayStart readPlayStart(const OpenedFile& file, const ProgressCallback& progress);

}  // namespace tesmoro::audio
