#include "audio/audio_cutter.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

extern "C" {
#include <libavutil/mathematics.h>
}

#include "audio/exact_time.h"
#include "audio/ffmpeg_objects.h"
#include "audio/gapless_trim.h"
#include "audio/lossless_cutter.h"
#include "audio/piece_chapters.h"
#include "audio/piece_file.h"
#include "audio/piece_form.h"
#include "audio/piece_names.h"
#include "audio/piece_writer.h"
#include "audio/planned_cuts.h"
#include "audio/play_start.h"
#include "audio/trimmed_cuts.h"
#include "engine/job_failure.h"

namespace tesmoro::audio {

namespace {

namespace fs = std::filesystem;

// What a file skips, decoded alone: an encoder's delay, a first packet without sound.
ExactTime decoderSkip(const OpenedFile& file) {
    return readPlayStart(file, kNoProgress).skip();
}

// What a piece just written skips. FFmpeg cannot read back every piece it can write (an
// MP3 piece of a single frame, with no second frame to confirm the first): such a piece
// is taken to skip what the recording's start skips.
ExactTime pieceSkip(const OpenedFile& piece, ExactTime otherwise) {
    try {
        return decoderSkip(piece);
    } catch (const JobFailure& failure) {
        if (failure.facts().kind == FailureKind::OutOfMemory)
            throw;
        return otherwise;
    }
}

struct FinishedPiece {
    fs::path path;
    std::int64_t start = 0;  // its first packet's time from the recording's first (ticks)
    ExactTime skip;          // what its decoder skips from there
    std::optional<ExactTime> playsFrom;  // when the cut put it there to the sample
    std::int64_t planned = 0;            // its planned start in hundredths
    int preRoll = 0;                     // packets decoded before its first played sample
};

// The share of the progress given to counting the pieces, a pass that reads the
// packets without writing, when the recording's header does not tell their number.
constexpr double kCountingShare = 0.3;

// The count a writing pass was given turned out wrong.
struct WrongCount {
    bool sawEverything = false;  // the pass read to the end, so `seen` is the count
    std::size_t seen = 0;
};

// Walks the recording's packets along the plan. Counting, it only counts the pieces
// the plan gives; writing, it writes them, numbered n/N, so that the total must be
// known before the first piece: from the header's length where that is exact enough,
// else from a counting pass.
class RecordingCutter : PieceSink {
public:
    /// Counts the pieces.
    RecordingCutter(const AudioCutRequest& request, Progress& progress)
        : RecordingCutter(request, progress, nullptr) {}

    /// Writes the pieces into `folder`.
    RecordingCutter(const AudioCutRequest& request, Progress& progress, OutputFolder& folder)
        : RecordingCutter(request, progress, &folder) {
        m_protected = request.neverOverwrite;
        m_protected.push_back(request.input.path);
    }

    /// The number of pieces, when the recording's header tells its length exactly enough
    /// (not a guess from its bit rate).
    std::optional<std::size_t> statedCount() const {
        const AVFormatContext* input = m_source.input().get();
        std::int64_t duration = input->duration;
        if (duration == AV_NOPTS_VALUE && m_stream->duration != AV_NOPTS_VALUE)
            duration = av_rescale_q(m_stream->duration, m_stream->time_base, AV_TIME_BASE_Q);
        if (duration == AV_NOPTS_VALUE || duration <= 0 ||
            input->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) {
            return std::nullopt;
        }
        return m_plan.piecesFor(duration, kMostPieces);
    }

    /// Counting: the number of pieces.
    std::size_t count() {
        walk();
        return m_begun;
    }

    /// Writing, with `total` as N: the pieces and where each starts playing. Throws
    /// WrongCount when the recording gives another number of pieces.
    std::vector<AudioPiece> run(std::size_t total) {
        m_total = total;
        checkProtectedNames(m_request, m_protected, total);
        walk();
        if (m_written.size() != m_total)
            throw WrongCount{true, m_written.size()};
        if (!m_progress.done())
            stop();

        std::vector<AudioPiece> pieces;
        for (const FinishedPiece& piece : m_written) {
            AudioPiece& made = pieces.emplace_back();
            made.path = piece.path;
            made.playsFrom = piece.playsFrom ? *piece.playsFrom
                                             : exactTime(piece.start, m_stream->time_base) +
                                                   piece.skip - m_recordingSkip;
            made.plannedStart = ExactTime{piece.planned, 100};
            made.cut = pieceCutOf(m_rule.rule);
            made.preRollPackets = piece.preRoll;
            if (made.cut == PieceCut::TrimFields)
                made.fields = m_rule.fields;
        }
        return pieces;
    }

private:
    RecordingCutter(const AudioCutRequest& request, Progress& progress, OutputFolder* folder)
        : m_request(request),
          m_progress(progress),
          m_folder(folder),
          m_source(request.input, nullptr),
          m_stream(m_source.audio()),
          m_plan(request),
          m_recordingSkip(decoderSkip(request.input)),
          m_rule(gaplessRule(*m_stream->codecpar, m_source.form().muxer)) {
        m_source.form().lameHeader = m_recordingSkip.ticks > 0;
        const AVCodecParameters* codec = m_stream->codecpar;
        if (codec->sample_rate <= 0 && m_rule.rule != CutRule::PacketBoundary)
            m_rule = GaplessRule{};
        if (m_rule.rule == CutRule::Sample && codec->block_align > 0)
            m_pcmBlock = codec->block_align;
        else if (m_rule.rule == CutRule::Sample)
            m_rule = GaplessRule{};
        const AVRational base = m_stream->time_base;
        m_skipTicks = av_rescale_rnd(m_recordingSkip.ticks, base.den,
                                     m_recordingSkip.perSecond * base.num, AV_ROUND_UP);
        if (m_rule.rule == CutRule::TrimFields)
            m_trimmed.emplace(*m_stream, m_rule, m_recordingSkip, m_plan, sink());
        if (m_rule.rule == CutRule::SilentFirstPacket)
            m_primed.emplace(*m_stream, m_skipTicks, m_plan, sink());
        m_size = std::max<std::int64_t>(avio_size(m_source.input()->pb), 0);
    }

    bool counting() const { return m_folder == nullptr; }

    PieceSink& sink() { return *this; }

    void beginPiece(std::int64_t startTicks, std::int64_t startSkip) override {
        openPiece(startTicks, startSkip);
    }
    void endPiece() override { closePiece(); }
    void putPacket(AVPacket& packet, std::int64_t shift, AVRational base) override {
        if (m_piece)
            m_piece->write(packet, shift, base);
    }

    void walk() {
        Packet packet;
        while (m_source.readAudioPacket(packet)) {
            // The packet's place in the file, before writing it moves the packet on.
            const std::int64_t position = packet->pos;
            take(*packet.get());
            report(position);
        }
        // A last piece that would play nothing past its decoder's skip (only the
        // encoder's padding at the end) stays with the piece before.
        writeHeldBack();
        if (m_begun == 0)
            fail(FailureKind::ReadAudio, m_request.input.path, "no audio packets");
        // A piece still waiting for sound at the end is none: the recording ends at its cut.
        if (m_open)
            closePiece();
    }

    // Writes a packet of the piece under way (nothing when counting).
    void put(AVPacket& packet, AVRational base) {
        if (m_piece)
            m_piece->write(packet, m_pieceStart, base);
    }

    void take(AVPacket& packet) {
        std::int64_t time = packetTime(packet);
        if (time == AV_NOPTS_VALUE)
            time = m_expectedNext == AV_NOPTS_VALUE ? 0 : m_expectedNext;
        if (m_first == AV_NOPTS_VALUE)
            m_first = time;
        m_expectedNext = packet.duration > 0 ? time + packet.duration : AV_NOPTS_VALUE;
        // A packet's time counts from the recording's first packet: a piece that starts
        // with it, and skips what the recording's start skips, starts playing then.
        const std::int64_t fromFirst = time - m_first;
        switch (m_rule.rule) {
            case CutRule::Sample:
                takePcm(packet, fromFirst);
                return;
            case CutRule::TrimFields:
                m_trimmed->take(packet, fromFirst);
                return;
            case CutRule::SilentFirstPacket:
                m_primed->take(packet, fromFirst);
                return;
            case CutRule::PacketBoundary:
                break;
        }
        bool cut = false;
        for (auto next = m_plan.next();
             next && av_compare_ts(fromFirst, m_stream->time_base, *next, kHundredths) >= 0;
             next = m_plan.next()) {
            m_plan.pass();
            cut = true;
        }
        if (!m_open) {
            openPiece(fromFirst);
        } else if (cut) {
            // Cuts with no sound between them make one.
            writeHeldBack();
            m_holding = true;
            m_heldStart = fromFirst;
            m_heldSound = 0;
        }
        if (!m_holding) {
            put(packet, m_stream->time_base);
            return;
        }
        // The next piece begins only once it has sound past what its decoder skips:
        // until then its packets wait, and the piece before stays open for them.
        Packet held;
        check(av_packet_ref(held.get(), &packet), FailureKind::ReadAudio, m_request.input.path);
        m_held.push_back(std::move(held));
        m_heldSound += soundingTicks(packet);
        if (m_heldSound > m_skipTicks) {
            closePiece();
            openPiece(m_heldStart);
            writeHeldBack();
        }
    }

    // How much of a packet plays: not what the container marks to be dropped.
    std::int64_t soundingTicks(const AVPacket& packet) const {
        if ((packet.flags & AV_PKT_FLAG_DISCARD) != 0)
            return 0;
        std::int64_t ticks = packet.duration;
        std::size_t size = 0;
        const std::uint8_t* skip =
            av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
        const int rate = m_stream->codecpar->sample_rate;
        if (skip != nullptr && size >= 10 && rate > 0) {
            const std::int64_t dropped =
                std::int64_t{littleEndian32(skip)} + std::int64_t{littleEndian32(skip + 4)};
            ticks -= av_rescale_q(dropped, AVRational{1, rate}, m_stream->time_base);
        }
        return std::max<std::int64_t>(ticks, 0);
    }

    void writeHeldBack() {
        for (Packet& held : m_held)
            put(*held.get(), m_stream->time_base);
        m_held.clear();
        m_holding = false;
    }

    // Samples stand alone in PCM: a packet is split at the very sample of a cut.
    void takePcm(AVPacket& packet, std::int64_t fromFirst) {
        const int rate = m_stream->codecpar->sample_rate;
        const AVRational sampleBase{1, rate};
        const AVRational base = m_stream->time_base;
        std::int64_t firstSample = av_rescale_q(fromFirst, base, sampleBase);
        std::int64_t samples = packet.size / m_pcmBlock;
        if (!m_open)
            openPiece(fromFirst);
        for (auto next = m_plan.next(); next; next = m_plan.next()) {
            const std::int64_t cutSample = plannedSample(*next, rate);
            if (cutSample >= firstSample + samples)
                break;
            m_plan.pass();
            const std::int64_t before = cutSample - firstSample;
            if (before > 0) {
                Packet head;
                check(av_packet_ref(head.get(), &packet), FailureKind::ReadAudio,
                      m_request.input.path);
                head->size = static_cast<int>(before * m_pcmBlock);
                head->duration = av_rescale_q(before, sampleBase, base);
                put(*head.get(), base);
                m_pieceHasSound = true;
                packet.data += head->size;
                packet.size -= head->size;
                firstSample = cutSample;
                samples -= before;
            }
            // A cut at the packet's first sample starts the next piece with it.
            const std::int64_t start = av_rescale_q(firstSample, sampleBase, base);
            if (m_pieceHasSound) {
                closePiece();
                openPiece(start);
            }
            packet.pts = packet.dts = start + m_first;
            packet.duration = av_rescale_q(samples, sampleBase, base);
        }
        if (packet.size > 0) {
            put(packet, base);
            m_pieceHasSound = true;
        }
    }

    void openPiece(std::int64_t start, std::int64_t startSkip = -1) {
        const std::size_t n = ++m_begun;
        const fs::path name = pieceName(m_request, n);
        if (n > kMostPieces)
            throw JobFailure({.kind = FailureKind::TooManyFiles, .path = name.string()});
        m_open = true;
        m_pieceStart = start;
        m_pieceHasSound = false;
        m_piecePreRoll = 0;
        m_piecePlanned = m_plan.lastPassed();
        if (counting())
            return;
        if (n > m_total)
            throw WrongCount{false, n};
        checkPieceName(name, m_protected);
        // The piece from the k-th planned cut takes the tags planned for it.
        const std::size_t planned = m_plan.passed();
        const PieceTags tags =
            planned < m_request.tags.size() ? m_request.tags[planned] : PieceTags{};
        m_piece = std::make_unique<PieceWriter>(m_source, *m_folder, name, trackText(n, m_total),
                                                tags, carriedChapters(), startSkip);
    }

    // The recording's chapters that start between the piece's planned cut and the next,
    // counted from its planned cut.
    std::vector<PieceChapter> carriedChapters() const {
        if (!m_request.carryChapters)
            return {};
        const std::optional<std::int64_t> next = m_plan.next();
        return chaptersWithin(
            *m_source.input().get(), av_rescale_q(m_plan.lastPassed(), kHundredths, AV_TIME_BASE_Q),
            next ? std::optional(av_rescale_q(*next, kHundredths, AV_TIME_BASE_Q)) : std::nullopt,
            AV_TIME_BASE_Q);
    }

    void closePiece() {
        m_open = false;
        if (counting())
            return;
        const ExactTime skip = pieceSkip(m_piece->finish(), m_recordingSkip);
        m_piece->commit();
        m_piece.reset();
        FinishedPiece& done = m_written.emplace_back();
        done.path = pieceName(m_request, m_written.size());
        done.start = m_pieceStart;
        done.skip = skip;
        done.planned = m_piecePlanned;
        done.preRoll = m_piecePreRoll;
        if (m_trimmed) {
            done.playsFrom = m_trimmed->pieceStart();
            done.preRoll = m_trimmed->preRoll();
        }
        if (m_primed && m_written.size() > 1)
            done.preRoll = 1;
    }

    void report(std::int64_t position) {
        if (m_size == 0 || position < 0)
            return;
        if (!m_progress.at(static_cast<double>(position) / static_cast<double>(m_size)))
            stop();
    }

    [[noreturn]] void stop() {
        m_held.clear();
        m_piece.reset();
        throw JobFailure({.kind = FailureKind::Cancelled, .count = m_written.size()});
    }

    const AudioCutRequest& m_request;
    Progress& m_progress;
    OutputFolder* m_folder;  // null when counting
    std::size_t m_total = 0;
    Source m_source;
    const AVStream* m_stream;
    CutTimes m_plan;
    ExactTime m_recordingSkip;
    std::int64_t m_skipTicks = 0;
    std::vector<fs::path> m_protected;
    std::int64_t m_size = 0;
    int m_pcmBlock = 0;
    std::int64_t m_first = AV_NOPTS_VALUE;
    std::int64_t m_expectedNext = AV_NOPTS_VALUE;
    std::size_t m_begun = 0;  // pieces begun
    bool m_open = false;      // a piece is under way
    std::unique_ptr<PieceWriter> m_piece;
    std::int64_t m_pieceStart = 0;
    bool m_pieceHasSound = false;
    bool m_holding = false;
    std::int64_t m_heldStart = 0;
    std::int64_t m_heldSound = 0;
    std::vector<Packet> m_held;
    std::vector<FinishedPiece> m_written;
    std::int64_t m_piecePlanned = 0;  // the planned start of the piece under way
    int m_piecePreRoll = 0;
    GaplessRule m_rule;
    std::optional<TrimmedCuts> m_trimmed;
    std::optional<PrimedCuts> m_primed;
};

}  // namespace

std::vector<AudioPiece> cutRecording(const AudioCutRequest& request,
                                     const ProgressCallback& progress) {
    if (cutsOnTheSample(request.input))
        return cutOnTheSample(request, progress);
    OutputFolder folder(pieceName(request, 1));
    folder.removeLeftovers(fs::path(request.outputStem).filename().string(),
                           request.input.path.extension().string());
    Progress shown(progress);
    std::optional<std::size_t> total;
    try {
        RecordingCutter cutter(request, shown, folder);
        total = cutter.statedCount();
        if (!total) {
            shown.startPass(0, kCountingShare);
            total = RecordingCutter(request, shown).count();
            shown.startPass(kCountingShare, 1);
        }
        return cutter.run(*total);
    } catch (const WrongCount& wrong) {
        // The header's length was wrong (a file cut short keeps the length of the
        // whole): every piece is written again with the true count, each as the first
        // time, so no piece is ever rewritten in place.
        total = wrong.sawEverything ? wrong.seen : RecordingCutter(request, shown).count();
    }
    try {
        return RecordingCutter(request, shown, folder).run(*total);
    } catch (const WrongCount&) {
        fail(FailureKind::ReadAudio, request.input.path, "the recording changed while it was cut");
    }
}

}  // namespace tesmoro::audio
