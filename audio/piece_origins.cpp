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
#include "audio/mp3_frames.h"
#include "audio/play_start.h"

namespace tesmoro::audio {

namespace {

namespace fs = std::filesystem;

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

// A piece's start, or no audio for a piece too short for FFmpeg's MP3 reader.
PlayStart readStart(const OpenedFile& file, const ProgressCallback& progress) {
    try {
        return readPlayStart(file, progress);
    } catch (const JobFailure& failure) {
        if (failure.facts().kind != FailureKind::ReadAudio || !tooShortForTheMp3Reader(file))
            throw;
        return PlayStart{.noAudio = true};
    }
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
JoinReading joinReading(const PlayStart& next) {
    if (earlier(ExactTime{}, next.firstPacket))
        return JoinReading::Timestamps;
    if (next.reservoirStart)
        return JoinReading::CopiedFromOneStream;
    return JoinReading::EncodedOneByOne;
}

}  // namespace

std::vector<PieceOrigin> readPieceOrigins(const std::vector<OpenedFile>& pieces,
                                          const ProgressCallback& progress, fs::path& reading) {
    std::vector<PlayStart> starts;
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
                origin.origin = before.origin + *length + starts[k].skip() - starts[b].skip();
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
