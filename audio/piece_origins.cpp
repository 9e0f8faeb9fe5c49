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
#include "audio/piece_packets.h"
#include "audio/piece_sound.h"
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

// The facts one join is read from, gathered once a piece and only when asked for.
class JoinFacts {
public:
    JoinFacts(const std::vector<OpenedFile>& pieces, const ProgressCallback& progress,
              fs::path& reading)
        : m_pieces(pieces),
          m_progress(progress),
          m_reading(reading),
          m_packets(pieces.size()),
          m_sound(pieces.size()) {}

    const PacketSummary& packets(std::size_t k) {
        if (!m_packets[k]) {
            m_reading = m_pieces[k].path;
            m_packets[k] = readPacketSummary(m_pieces[k], m_progress);
        }
        return *m_packets[k];
    }

    const PlayedSound& sound(std::size_t k) {
        if (!m_sound[k]) {
            m_reading = m_pieces[k].path;
            m_sound[k] = readPlayedSound(m_pieces[k], m_progress);
        }
        return *m_sound[k];
    }

private:
    const std::vector<OpenedFile>& m_pieces;
    const ProgressCallback& m_progress;
    fs::path& m_reading;
    std::vector<std::optional<PacketSummary>> m_packets;
    std::vector<std::optional<PlayedSound>> m_sound;
};

bool isMp3(const PacketSummary& packets) {
    return packets.codec == AV_CODEC_ID_MP3;
}

// An MP3 whose decoder drops nothing at its start, and that draws on no frames before
// it, was encoded alone without a tag: its encoder's delay is in its sound.
bool untaggedMp3(const PlayStart& start, const PacketSummary& packets) {
    return isMp3(packets) && !start.reservoirStart && start.skip().ticks == 0;
}

// Where the piece after `b` starts, and how that was read. `b` starts at `from`.
PieceOrigin readJoin(JoinFacts& facts, const std::vector<PlayStart>& starts, std::size_t b,
                     std::size_t k, ExactTime from, const PlayStart& reference) {
    const PlayStart& before = starts[b];
    const PlayStart& next = starts[k];
    const PacketSummary& earlierPackets = facts.packets(b);
    const PacketSummary& laterPackets = facts.packets(k);

    // A copy that opens with packets the piece before ends with (a cutter that seeks
    // back a frame, or copies frames for the decoder to settle on) starts where those
    // packets lie in the piece before; each piece's decoder then drops its own start.
    if (const std::optional<std::size_t> shared = sharedPackets(earlierPackets, laterPackets)) {
        // Packets the cut copied for the next piece's decoder to settle on, after a piece
        // that trims its own end: that end is where the next plays from. The shared
        // packets' stamps could be rounded (Matroska's milliseconds); its length is not.
        if (earlierPackets.trimsItsEnd)
            return {.origin = from + facts.sound(b).length, .reading = JoinReading::GaplessFields};
        const ExactTime at = earlierPackets.tail[*shared].at;
        return {.origin = from + (at - before.playStart) + next.skip(),
                .reading = JoinReading::OverlappingCopy};
    }

    // Time stamps are a place in the recording only when they lie at least half the
    // piece before's length past 0: a cutter that seeks in its output starts each
    // piece's stamps again near 0 (0 to 22 ms), which is no place at all. Stamps that
    // are a place may still show a piece given out of playing order.
    if (earlier(ExactTime{}, next.firstPacket)) {
        const ExactTime half =
            earlierPackets.length
                ? ExactTime{earlierPackets.length->ticks, 2 * earlierPackets.length->perSecond}
                : ExactTime{};
        if (!earlier(next.firstPacket, half))
            return {.origin = next.playStart - reference.playStart,
                    .reading = JoinReading::Timestamps};
    }

    // Packets copied out of one stream end where the next piece's begin, unless the
    // earlier piece trims its own end: then its fields say where it stops.
    const auto copied = [&](JoinReading reading) -> std::optional<PieceOrigin> {
        if (earlierPackets.trimsItsEnd)
            return PieceOrigin{.origin = from + facts.sound(b).length,
                               .reading = JoinReading::GaplessFields};
        if (!earlierPackets.length)
            return std::nullopt;
        return PieceOrigin{.origin = from + *earlierPackets.length + next.skip() - before.skip(),
                           .reading = reading};
    };
    // An MP3 that draws on frames before its first was cut out of a longer stream.
    if (next.reservoirStart) {
        if (const std::optional<PieceOrigin> origin = copied(JoinReading::CopiedFromOneStream))
            return *origin;
    }
    // Every AAC encoder primes its first frame, and its file says how many samples to
    // drop: one whose decoder drops nothing was cut out of a longer stream.
    if (laterPackets.codec == AV_CODEC_ID_AAC && next.skip().ticks == 0) {
        if (const std::optional<PieceOrigin> origin = copied(JoinReading::CopiedFromOneStream))
            return *origin;
    }
    // Opus, AAC and (in Matroska) Vorbis pieces each drop their codec delay, priming
    // or first packet whether copied or encoded alone; a part encoded alone trims its
    // end to its sound, a copy out of a longer stream ends on a whole packet. (Ogg
    // Vorbis packets do not add up to their granules: such copies keep their stamps.)
    const bool dropsItsStart = laterPackets.codec == AV_CODEC_ID_OPUS ||
                               laterPackets.codec == AV_CODEC_ID_AAC ||
                               (laterPackets.codec == AV_CODEC_ID_VORBIS && laterPackets.matroska);
    if (dropsItsStart && laterPackets.codec == earlierPackets.codec &&
        !earlierPackets.trimsItsEnd && !earlierPackets.statesAShorterLength &&
        earlier(ExactTime{}, next.skip())) {
        if (const std::optional<PieceOrigin> origin = copied(JoinReading::CodecDelay))
            return *origin;
    }
    // Parts encoded alone without a tag play their encoder's delay first and its
    // padding last: the sound of the next part follows the sound of this one.
    const PlayedSound& played = facts.sound(b);
    if (untaggedMp3(next, laterPackets)) {
        const PlayedSound& following = facts.sound(k);
        std::int64_t padding = 0;
        if (untaggedMp3(before, earlierPackets))
            padding = paddingBefore(played, following);
        const int rate = following.sampleRate > 0 ? following.sampleRate : played.sampleRate;
        if (rate > 0 && played.sampleRate == rate) {
            return {.origin = from + played.length - sampleTime(padding, rate) -
                              sampleTime(kMp3EncoderDelay, rate),
                    .reading = JoinReading::EncodedAloneEstimated};
        }
    }
    return {.origin = from + played.length, .reading = JoinReading::EncodedOneByOne};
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
    JoinFacts facts(pieces, progress, reading);
    std::vector<PieceOrigin> origins(pieces.size());
    std::optional<std::size_t> reference;  // the first piece with audio: it starts at 0
    std::optional<std::size_t> last;       // the last piece with audio so far
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (starts[k].noAudio)
            continue;
        if (!reference) {
            reference = last = k;
            continue;
        }
        const std::size_t b = *last;
        last = k;
        origins[k] = readJoin(facts, starts, b, k, origins[b].origin, starts[*reference]);
    }

    // A piece without audio starts where the next piece with audio does, or, after the
    // last, where that one ends: a full decode, paid only when such a piece follows it.
    std::optional<ExactTime> next;
    if (last && *last + 1 < pieces.size()) {
        next = origins[*last].origin + facts.sound(*last).length;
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
