#include "audio/piece_origins.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "audio/exact_time.h"
#include "audio/ffmpeg_objects.h"

namespace tesmoro::audio {

namespace {

namespace fs = std::filesystem;

// What the first look at a piece finds: where its packets and its played sound start
// on its own timeline, and whether it says it was copied out of a longer stream.
struct PieceStart {
    ExactTime firstPacket;  // the time stamp of its first audio packet
    ExactTime playStart;    // the time stamp of the first sample its decoder puts out
    bool reservoirStart = false;
};

// The samples the decoder drops before the first one it plays: an encoder's delay,
// the decoder's own, a frame that could not be decoded alone.
ExactTime decoderSkip(const PieceStart& start) {
    return start.playStart - start.firstPacket;
}

// An MP3 frame whose side information starts with main_data_begin > 0 takes part of
// its data from the frames before it (the bit reservoir). An encoder never does so in
// its first frame, so a piece that starts that way was cut out of a longer stream.
bool refersToEarlierFrames(const AVPacket& packet) {
    if (packet.size < 7)
        return false;
    const std::uint8_t* bytes = packet.data;
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return false;
    const int version = (bytes[1] >> 3) & 0x3;  // 3: MPEG-1; 2: MPEG-2; 0: MPEG-2.5
    const int layer = (bytes[1] >> 1) & 0x3;    // 1: Layer III
    if (version == 1 || layer != 1)
        return false;
    // The side information follows the 4-byte header and, when the protection bit is
    // clear, a 16-bit CRC.
    const std::size_t sideInfo = (bytes[1] & 0x1) == 0 ? 6 : 4;
    if (static_cast<std::size_t>(packet.size) < sideInfo + 2)
        return false;
    const unsigned first = bytes[sideInfo];
    const unsigned second = bytes[sideInfo + 1];
    const unsigned mainDataBegin = version == 3 ? (first << 1) | (second >> 7) : first;
    return mainDataBegin > 0;
}

// An opened piece, its audio stream chosen and every other stream left unread.
struct OpenPiece {
    explicit OpenPiece(const fs::path& path) : input(path), stream(input.audioStream()) {
        for (unsigned int i = 0; i < input->nb_streams; ++i) {
            if (static_cast<int>(i) != stream)
                input->streams[i]->discard = AVDISCARD_ALL;
        }
    }

    AVStream* audio() const { return input->streams[stream]; }
    ExactTime stamp(std::int64_t ticks) const { return exactTime(ticks, audio()->time_base); }

    // The next packet of the audio stream into `packet`; false at the end.
    bool readPacket(Packet& packet) const {
        for (;;) {
            packet.unref();
            const int code = av_read_frame(input.get(), packet.get());
            if (code == AVERROR_EOF)
                return false;
            check(code, FailureKind::ReadAudio, input.path());
            if (packet->stream_index == stream)
                return true;
        }
    }

    InputFile input;
    int stream;
};

// Decodes as a player does: frames that cannot be decoded are passed over, as FFmpeg's
// own tools pass over them, and every sample the decoder puts out is counted.
class PlayingDecoder {
public:
    explicit PlayingDecoder(const OpenPiece& piece)
        : m_piece(piece), m_decoder(piece.input, piece.stream) {}

    // Hands `packet` (nullptr: the end) to the decoder; calls `take` with each frame
    // that comes out. Stops early, giving false, when `take` gives false.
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

PieceStart readStart(const fs::path& path) {
    const OpenPiece piece(path);
    PieceStart start;
    Packet packet;
    if (!piece.readPacket(packet))
        return start;
    const std::int64_t firstTicks = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    start.firstPacket = piece.stamp(firstTicks == AV_NOPTS_VALUE ? 0 : firstTicks);
    start.playStart = start.firstPacket;
    start.reservoirStart = piece.audio()->codecpar->codec_id == AV_CODEC_ID_MP3 &&
                           refersToEarlierFrames(*packet.get());
    PlayingDecoder decoder(piece);
    const auto firstFrame = [&](const AVFrame& frame) {
        const std::int64_t ticks =
            frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
        if (ticks != AV_NOPTS_VALUE)
            start.playStart = piece.stamp(ticks);
        return false;
    };
    do {
        if (!decoder.decode(packet.get(), firstFrame))
            return start;
    } while (piece.readPacket(packet));
    decoder.decode(nullptr, firstFrame);
    return start;
}

// The sum of the piece's packet durations: its length on the timeline of the stream it
// was copied from. Empty when a packet does not say how long it is.
std::optional<ExactTime> packetLength(const fs::path& path) {
    const OpenPiece piece(path);
    Packet packet;
    std::int64_t ticks = 0;
    while (piece.readPacket(packet)) {
        if (packet->duration <= 0)
            return std::nullopt;
        ticks += packet->duration;
    }
    return piece.stamp(ticks);
}

// Every sample the decoder puts out, counted.
ExactTime decodedLength(const OpenPiece& piece) {
    PlayingDecoder decoder(piece);
    ExactTime length;
    std::int64_t samples = 0;
    int rate = 0;
    const auto count = [&](const AVFrame& frame) {
        if (frame.sample_rate != rate) {
            if (rate > 0)
                length = length + sampleTime(samples, rate);
            samples = 0;
            rate = frame.sample_rate;
        }
        samples += frame.nb_samples;
        return true;
    };
    Packet packet;
    while (piece.readPacket(packet))
        decoder.decode(packet.get(), count);
    decoder.decode(nullptr, count);
    if (rate > 0)
        length = length + sampleTime(samples, rate);
    return length;
}

// MP4 and its kin state a track's exact length (the edit list's, without the encoder's
// padding), but FFmpeg's reader leaves the padding for the decoder to put out.
bool statesExactLength(const OpenPiece& piece) {
    const std::string_view names = piece.input->iformat->name;
    return names.find("mp4") != std::string_view::npos && piece.audio()->duration > 0;
}

// How long the piece plays: every sample its decoder puts out, counted, up to the
// length the container states where it states one exactly.
ExactTime playedLength(const fs::path& path) {
    const OpenPiece piece(path);
    const ExactTime decoded = decodedLength(piece);
    if (statesExactLength(piece)) {
        const ExactTime stated = piece.stamp(piece.audio()->duration);
        if (earlier(stated, decoded))
            return stated;
    }
    return decoded;
}

// How the join before `next` is read, from the evidence `next` gives.
JoinReading joinReading(const PieceStart& next) {
    if (earlier(ExactTime{}, next.firstPacket))
        return JoinReading::Timestamps;
    if (next.reservoirStart)
        return JoinReading::CopiedFromOneStream;
    return JoinReading::EncodedOneByOne;
}

std::vector<PieceOrigin> originsOf(const std::vector<fs::path>& pieces) {
    std::vector<PieceStart> starts;
    starts.reserve(pieces.size());
    for (const fs::path& piece : pieces)
        starts.push_back(readStart(piece));

    std::vector<PieceOrigin> origins(pieces.size());
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        PieceOrigin& origin = origins[k];
        const PieceOrigin& before = origins[k - 1];
        origin.reading = joinReading(starts[k]);
        if (origin.reading == JoinReading::Timestamps) {
            origin.origin = starts[k].playStart - starts[0].playStart;
            continue;
        }
        if (origin.reading == JoinReading::CopiedFromOneStream) {
            // The earlier piece's packets, whole, end where this piece's begin; each
            // piece's decoder then drops its own start.
            if (const std::optional<ExactTime> length = packetLength(pieces[k - 1])) {
                origin.origin =
                    before.origin + *length + decoderSkip(starts[k]) - decoderSkip(starts[k - 1]);
                continue;
            }
            origin.reading = JoinReading::EncodedOneByOne;
        }
        origin.origin = before.origin + playedLength(pieces[k - 1]);
    }
    return origins;
}

}  // namespace

std::vector<PieceOrigin> readPieceOrigins(const std::vector<fs::path>& pieces) {
    try {
        return originsOf(pieces);
    } catch (const std::overflow_error& error) {
        fail(FailureKind::ReadAudio, pieces.empty() ? fs::path() : pieces.front(), error.what());
    }
}

}  // namespace tesmoro::audio
