#include "audio/piece_origins.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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
    bool noAudio = false;  // not one audio packet: the piece lasts no time
};

// The samples the decoder drops before the first one it plays: an encoder's delay,
// the decoder's own, a frame that could not be decoded alone.
ExactTime decoderSkip(const PieceStart& start) {
    return start.playStart - start.firstPacket;
}

// What the checks below read of an MPEG-1/2/2.5 Layer III frame header, the four bytes
// at `bytes`; nothing when they are no such header.
struct Layer3Header {
    int version;  // 3: MPEG-1; 2: MPEG-2; 0: MPEG-2.5
    bool crc;     // a 16-bit CRC follows the header
    int rateIndex;
    int sampleIndex;
    int padding;
};

std::optional<Layer3Header> layer3Header(const std::uint8_t* bytes) {
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (bytes[1] >> 3) & 0x3;
    const int layer = (bytes[1] >> 1) & 0x3;  // 1: Layer III
    if (version == 1 || layer != 1)
        return std::nullopt;
    return Layer3Header{.version = version,
                        .crc = (bytes[1] & 0x1) == 0,
                        .rateIndex = bytes[2] >> 4,
                        .sampleIndex = (bytes[2] >> 2) & 0x3,
                        .padding = (bytes[2] >> 1) & 0x1};
}

// An MP3 frame whose side information starts with main_data_begin > 0 takes part of
// its data from the frames before it (the bit reservoir). An encoder never does so in
// its first frame, so a piece that starts that way was cut out of a longer stream.
bool refersToEarlierFrames(const AVPacket& packet) {
    if (packet.size < 7)
        return false;
    const std::optional<Layer3Header> header = layer3Header(packet.data);
    if (!header)
        return false;
    // The side information follows the 4-byte header and the CRC, when there is one.
    const std::size_t sideInfo = header->crc ? 6 : 4;
    if (static_cast<std::size_t>(packet.size) < sideInfo + 2)
        return false;
    const unsigned first = packet.data[sideInfo];
    const unsigned second = packet.data[sideInfo + 1];
    const unsigned mainDataBegin = header->version == 3 ? (first << 1) | (second >> 7) : first;
    return mainDataBegin > 0;
}

// The size of the Layer III frame whose header starts at `bytes`, or 0 when these four
// bytes are no such header.
std::size_t layer3FrameSize(const std::uint8_t* bytes) {
    constexpr std::array<int, 15> kMpeg1Rates = {0,   32,  40,  48,  56,  64,  80, 96,
                                                 112, 128, 160, 192, 224, 256, 320};
    constexpr std::array<int, 15> kMpeg2Rates = {0,  8,  16, 24,  32,  40,  48, 56,
                                                 64, 80, 96, 112, 128, 144, 160};
    constexpr std::array<int, 3> kSampleRates = {44100, 48000, 32000};
    const std::optional<Layer3Header> header = layer3Header(bytes);
    if (!header || header->rateIndex == 0 || header->rateIndex == 15 || header->sampleIndex == 3)
        return 0;
    const bool mpeg1 = header->version == 3;
    const int sampleRate =
        kSampleRates[static_cast<std::size_t>(header->sampleIndex)] >> (mpeg1                  ? 0
                                                                        : header->version == 2 ? 1
                                                                                               : 2);
    const int kbits =
        (mpeg1 ? kMpeg1Rates : kMpeg2Rates)[static_cast<std::size_t>(header->rateIndex)];
    return static_cast<std::size_t>((mpeg1 ? 144000 : 72000) * kbits / sampleRate +
                                    header->padding);
}

// FFmpeg's MP3 reader trusts a frame only when another follows it, so it refuses to
// open a file of tags, a header frame (Xing, Info) and at most one frame of sound, as
// some splitters leave at the end. Such a file plays nothing: an empty piece.
bool tooShortForTheMp3Reader(const OpenedFile& file) {
    constexpr std::size_t kMostRead = 16 * 1024;  // two frames fit many times over
    const auto readAt = [&](void* into, std::size_t size, std::uintmax_t offset) {
        ssize_t got = 0;
        do {
            got = ::pread(file.fd, into, size, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
        return got == static_cast<ssize_t>(size);
    };
    // ID3v2 tags first, each skipped by the length it states (a cover can be large).
    const auto start = static_cast<std::uintmax_t>(leadingTagsSize(file.fd));
    struct stat status {};
    if (::fstat(file.fd, &status) != 0)
        return false;
    const auto total = static_cast<std::uintmax_t>(status.st_size);
    if (start > total || total - start > kMostRead)
        return false;
    std::vector<std::uint8_t> rest(static_cast<std::size_t>(total - start));
    if (!readAt(rest.data(), rest.size(), start))
        return false;
    std::size_t end = rest.size();
    // An ID3v1 tag closes the file.
    if (end >= 128 && rest[end - 128] == 'T' && rest[end - 127] == 'A' && rest[end - 126] == 'G')
        end -= 128;
    std::size_t frames = 0;
    for (std::size_t at = 0; at < end; ++frames) {
        const std::size_t size = end - at >= 4 ? layer3FrameSize(rest.data() + at) : 0;
        if (size == 0 || size > end - at || frames == 2)
            return false;
        at += size;
    }
    return true;
}

// An opened piece, its audio stream chosen and every other stream left unread.
struct OpenPiece {
    OpenPiece(const OpenedFile& file, const ProgressCallback& progress)
        : input(file, progress), stream(input.onlyAudioStream()) {}

    AVStream* audio() const { return input->streams[stream]; }
    ExactTime stamp(std::int64_t ticks) const { return exactTime(ticks, audio()->time_base); }

    // The next packet of the audio stream into `packet`; false at the end.
    bool readPacket(Packet& packet) const {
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

    MediaInput input;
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

PieceStart readStart(const OpenedFile& file, const ProgressCallback& progress) {
    PieceStart start;
    std::optional<OpenPiece> opened;
    try {
        opened.emplace(file, progress);
    } catch (const JobFailure& failure) {
        if (failure.facts().kind != FailureKind::ReadAudio || !tooShortForTheMp3Reader(file))
            throw;
        start.noAudio = true;
        return start;
    }
    const OpenPiece& piece = *opened;
    Packet packet;
    if (!piece.readPacket(packet)) {
        start.noAudio = true;
        return start;
    }
    const std::int64_t firstTicks = packetTime(*packet.get());
    start.firstPacket = piece.stamp(firstTicks == AV_NOPTS_VALUE ? 0 : firstTicks);
    start.playStart = start.firstPacket;
    start.reservoirStart = piece.audio()->codecpar->codec_id == AV_CODEC_ID_MP3 &&
                           refersToEarlierFrames(*packet.get());
    PlayingDecoder decoder(piece);
    const auto firstFrame = [&](const AVFrame& frame) {
        const std::int64_t ticks = frameTime(frame);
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
std::optional<ExactTime> packetLength(const OpenedFile& file, const ProgressCallback& progress) {
    const OpenPiece piece(file, progress);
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
ExactTime playedLength(const OpenedFile& file, const ProgressCallback& progress) {
    const OpenPiece piece(file, progress);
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

}  // namespace

std::vector<PieceOrigin> readPieceOrigins(const std::vector<OpenedFile>& pieces,
                                          const ProgressCallback& progress, fs::path& reading) {
    std::vector<PieceStart> starts;
    starts.reserve(pieces.size());
    for (const OpenedFile& piece : pieces) {
        reading = piece.path;
        starts.push_back(readStart(piece, progress));
    }

    // The joins are read between the pieces with audio: a piece without any lasts no
    // time and says nothing of where the next one starts.
    std::vector<PieceOrigin> origins(pieces.size());
    std::optional<std::size_t> reference;  // the first piece with audio: it starts at 0
    std::optional<std::size_t> last;       // the last piece with audio so far
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (starts[k].noAudio)
            continue;
        PieceOrigin& origin = origins[k];
        if (!reference) {
            reference = last = k;
            continue;
        }
        const PieceOrigin& before = origins[*last];
        const std::size_t b = *last;
        last = k;
        reading = pieces[k].path;
        origin.reading = joinReading(starts[k]);
        if (origin.reading == JoinReading::Timestamps) {
            origin.origin = starts[k].playStart - starts[*reference].playStart;
            continue;
        }
        if (origin.reading == JoinReading::CopiedFromOneStream) {
            // The earlier piece's packets, whole, end where this piece's begin; each
            // piece's decoder then drops its own start.
            reading = pieces[b].path;
            if (const std::optional<ExactTime> length = packetLength(pieces[b], progress)) {
                origin.origin =
                    before.origin + *length + decoderSkip(starts[k]) - decoderSkip(starts[b]);
                continue;
            }
            origin.reading = JoinReading::EncodedOneByOne;
        }
        reading = pieces[b].path;
        origin.origin = before.origin + playedLength(pieces[b], progress);
    }

    // A piece without audio starts where the next piece with audio does, or, after the
    // last, where that one ends: a full decode, paid only when such a piece follows it.
    std::optional<ExactTime> next;
    if (last && *last + 1 < pieces.size()) {
        reading = pieces[*last].path;
        next = origins[*last].origin + playedLength(pieces[*last], progress);
    }
    for (std::size_t k = pieces.size(); k-- > 0;) {
        if (!starts[k].noAudio) {
            next = origins[k].origin;
            continue;
        }
        if (k == 0)
            break;  // the first piece starts at 0 whatever it holds
        origins[k].origin = next.value_or(ExactTime{});
        origins[k].reading = JoinReading::NoAudio;
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        reading = pieces[k].path;
        withinHundredths(origins[k].origin);
    }
    return origins;
}

}  // namespace tesmoro::audio
