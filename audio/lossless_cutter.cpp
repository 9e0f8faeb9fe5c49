#include "audio/lossless_cutter.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

#include "audio/exact_time.h"
#include "audio/ffmpeg_objects.h"
#include "audio/piece_chapters.h"
#include "audio/piece_file.h"
#include "audio/piece_form.h"
#include "audio/piece_names.h"
#include "audio/piece_writer.h"
#include "audio/planned_cuts.h"
#include "engine/job_failure.h"

namespace tesmoro::audio {

namespace {

namespace fs = std::filesystem;

// The share of the progress given to counting the samples, when the recording's
// header does not tell how many it holds.
constexpr double kCountingShare = 0.3;

// Where a piece starts: its first sample, and how many planned cuts lie before it (the
// piece from the k-th cut takes the tags planned for it).
struct PieceStart {
    std::int64_t sample = 0;
    std::size_t plan = 0;
};

// The pieces of a recording of `samples` samples at `rate`: a cut of h hundredths
// falls on sample h x rate / 100 rounded half up (at 44.1 kHz, 0.01 s is sample 441 and
// 0.015 s is 661.5, so 662). A cut at or past the end, or on a sample where a piece
// already starts, makes no piece.
std::vector<PieceStart> pieceStarts(const AudioCutRequest& request, int rate,
                                    std::int64_t samples) {
    std::vector<PieceStart> starts{{0, 0}};
    CutTimes plan(request);
    for (auto next = plan.next(); next; next = plan.next()) {
        plan.pass();
        const std::int64_t sample = av_rescale_rnd(*next, rate, 100, AV_ROUND_NEAR_INF);
        // Past 64 bits reads as negative: far beyond the end.
        if (sample < 0 || sample >= samples)
            break;
        if (sample <= starts.back().sample) {
            starts.back().plan = plan.passed();
            continue;
        }
        starts.push_back({sample, plan.passed()});
        if (starts.size() > kMostPieces) {
            throw JobFailure(
                {.kind = FailureKind::TooManyFiles, .path = pieceName(request, starts.size())});
        }
    }
    return starts;
}

bool sameStarts(const std::vector<PieceStart>& a, const std::vector<PieceStart>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const PieceStart& x, const PieceStart& y) { return x.sample == y.sample; });
}

// The samples the header states, exactly (FLAC's STREAMINFO); none when it leaves
// them out, as an encoder writing to a pipe does.
std::optional<std::int64_t> statedSamples(const AVStream& stream) {
    const int rate = stream.codecpar->sample_rate;
    if (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0 || rate <= 0)
        return std::nullopt;
    return av_rescale_q(stream.duration, stream.time_base, AVRational{1, rate});
}

struct FreeFifo {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

struct FreeEncoder {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};

// One piece encoded anew: samples go in as they come, in any numbers; the encoder
// takes them in frames of its own size, and its packets go to the piece's file.
class EncodedPiece {
public:
    EncodedPiece(const Source& source, const AVCodecContext& decoder, OutputFolder& folder,
                 const fs::path& name, const std::string& track, const PieceTags& tags,
                 const std::vector<PieceChapter>& chapters)
        : m_name(name) {
        const AVCodec* codec = avcodec_find_encoder(source.audio()->codecpar->codec_id);
        if (codec == nullptr)
            fail(FailureKind::WriteAudio, name, "no FLAC encoder");
        m_encoder.reset(allocated(avcodec_alloc_context3(codec)));
        AVCodecContext& encoder = *m_encoder;
        encoder.sample_rate = decoder.sample_rate;
        encoder.sample_fmt = decoder.sample_fmt;
        // The samples' own depth (24 bits in 32-bit words), not the words'.
        encoder.bits_per_raw_sample = decoder.bits_per_raw_sample;
        encoder.time_base = AVRational{1, decoder.sample_rate};
        check(av_channel_layout_copy(&encoder.ch_layout, &decoder.ch_layout),
              FailureKind::WriteAudio, name);
        check(avcodec_open2(&encoder, codec, nullptr), FailureKind::WriteAudio, name);
        m_fifo.reset(allocated(av_audio_fifo_alloc(
            encoder.sample_fmt, encoder.ch_layout.nb_channels, std::max(encoder.frame_size, 1))));
        // The writer comes last: the encoder's header (its STREAMINFO) is known now.
        m_writer =
            std::make_unique<PieceWriter>(source, encoder, folder, name, track, tags, chapters);
    }

    /// Takes `count` samples of `frame` from its sample `offset`.
    void add(const AVFrame& frame, int offset, int count) {
        const auto format = static_cast<AVSampleFormat>(frame.format);
        const bool planar = av_sample_fmt_is_planar(format) != 0;
        const int channels = frame.ch_layout.nb_channels;
        const int step = av_get_bytes_per_sample(format) * (planar ? 1 : channels);
        std::vector<void*> planes(static_cast<std::size_t>(planar ? channels : 1));
        for (std::size_t i = 0; i < planes.size(); ++i)
            planes[i] = frame.extended_data[i] + static_cast<std::ptrdiff_t>(offset) * step;
        if (av_audio_fifo_write(m_fifo.get(), planes.data(), count) < count)
            throw JobFailure({.kind = FailureKind::OutOfMemory});
        while (av_audio_fifo_size(m_fifo.get()) >= m_encoder->frame_size)
            encodeQueued(m_encoder->frame_size);
    }

    /// Encodes what is left and completes the file; its STREAMINFO then states its
    /// length and its MD5.
    OpenedFile finish() {
        if (const int left = av_audio_fifo_size(m_fifo.get()); left > 0)
            encodeQueued(left);
        encode(nullptr);
        return m_writer->finish();
    }

    void commit() { m_writer->commit(); }

private:
    void encodeQueued(int samples) {
        Frame frame;
        frame->nb_samples = samples;
        frame->format = m_encoder->sample_fmt;
        frame->sample_rate = m_encoder->sample_rate;
        check(av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout),
              FailureKind::WriteAudio, m_name);
        check(av_frame_get_buffer(frame.get(), 0), FailureKind::WriteAudio, m_name);
        if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->extended_data),
                               samples) < samples) {
            fail(FailureKind::WriteAudio, m_name, "samples lost on their way to the encoder");
        }
        frame->pts = m_next;
        m_next += samples;
        encode(frame.get());
    }

    // Sends `frame` (nullptr: the end) and writes every packet that comes out; the
    // last carries the final STREAMINFO, which the writer puts into the header.
    void encode(const AVFrame* frame) {
        check(avcodec_send_frame(m_encoder.get(), frame), FailureKind::WriteAudio, m_name);
        Packet packet;
        for (;;) {
            const int code = avcodec_receive_packet(m_encoder.get(), packet.get());
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return;
            check(code, FailureKind::WriteAudio, m_name);
            m_writer->write(*packet.get(), 0, m_encoder->time_base);
            packet.unref();
        }
    }

    fs::path m_name;
    std::unique_ptr<AVCodecContext, FreeEncoder> m_encoder;
    std::unique_ptr<AVAudioFifo, FreeFifo> m_fifo;
    std::int64_t m_next = 0;
    std::unique_ptr<PieceWriter> m_writer;
};

// The number of samples a recording holds, by its packets: they say how many samples
// each decodes to.
std::int64_t countSamples(const AudioCutRequest& request, Progress& progress) {
    const Source source(request.input, nullptr);
    const AVStream& stream = *source.audio();
    const int rate = stream.codecpar->sample_rate;
    const std::int64_t size = std::max<std::int64_t>(avio_size(source.input()->pb), 0);
    std::int64_t ticks = 0;
    Packet packet;
    while (source.readAudioPacket(packet)) {
        ticks += std::max<std::int64_t>(packet->duration, 0);
        if (size > 0 && packet->pos >= 0 &&
            !progress.at(static_cast<double>(packet->pos) / static_cast<double>(size))) {
            throw JobFailure({.kind = FailureKind::Cancelled});
        }
    }
    return av_rescale_q(ticks, stream.time_base, AVRational{1, rate});
}

// Decodes the recording and encodes its samples into the pieces that `starts` gives.
class SampleCutter {
public:
    SampleCutter(const AudioCutRequest& request, Progress& progress, OutputFolder& folder)
        : m_request(request),
          m_progress(progress),
          m_folder(folder),
          m_source(request.input, nullptr),
          // Decoding ahead on other threads while this one encodes.
          m_decoder(m_source.input(), m_source.audioIndex(), 0, 0),
          m_rate(m_source.audio()->codecpar->sample_rate) {
        if (m_rate <= 0)
            fail(FailureKind::ReadAudio, request.input.path, "no sample rate");
        m_size = std::max<std::int64_t>(avio_size(m_source.input()->pb), 0);
        m_protected = request.neverOverwrite;
        m_protected.push_back(request.input.path);
        if (request.carryChapters)
            m_chapters = m_source.input().get();
    }

    int rate() const { return m_rate; }
    std::optional<std::int64_t> statedSamples() const {
        return audio::statedSamples(*m_source.audio());
    }

    /// Writes the pieces `starts` gives. Gives the number of samples the recording
    /// really holds when another number of pieces would have come of it.
    std::optional<std::int64_t> run(std::vector<PieceStart> starts) {
        m_starts = std::move(starts);
        checkProtectedNames(m_request, m_protected, m_starts.size());
        Packet packet;
        while (m_source.readAudioPacket(packet)) {
            const std::int64_t position = packet->pos;
            decode(packet.get());
            report(position);
        }
        decode(nullptr);
        if (m_position == 0)
            fail(FailureKind::ReadAudio, m_request.input.path, "no audio packets");
        if (m_piece)
            closePiece();
        if (m_written.size() != m_starts.size() ||
            !sameStarts(m_starts, pieceStarts(m_request, m_rate, m_position))) {
            return m_position;
        }
        if (!m_progress.done())
            stop();
        return std::nullopt;
    }

    std::vector<AudioPiece> pieces() const {
        std::vector<AudioPiece> pieces;
        for (std::size_t i = 0; i < m_written.size(); ++i)
            pieces.push_back({m_written[i], sampleTime(m_starts[i].sample, m_rate)});
        return pieces;
    }

private:
    // Frames that cannot be decoded are passed over, as players pass over them.
    void decode(const AVPacket* packet) {
        const int sent = avcodec_send_packet(m_decoder.get(), packet);
        if (sent != AVERROR_INVALIDDATA)
            check(sent, FailureKind::ReadAudio, m_request.input.path);
        for (;;) {
            const int code = avcodec_receive_frame(m_decoder.get(), m_frame.get());
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return;
            if (code == AVERROR_INVALIDDATA)
                continue;
            check(code, FailureKind::ReadAudio, m_request.input.path);
            take(*m_frame.get());
            m_frame.unref();
        }
    }

    // Hands the frame's samples to the pieces they belong to, splitting it at a cut.
    void take(const AVFrame& frame) {
        int offset = 0;
        while (offset < frame.nb_samples) {
            const std::size_t next = m_written.size() + (m_piece ? 1 : 0);
            if (next < m_starts.size() && m_starts[next].sample <= m_position) {
                if (m_piece)
                    closePiece();
                openPiece();
                continue;
            }
            int count = frame.nb_samples - offset;
            if (next < m_starts.size())
                count = static_cast<int>(
                    std::min<std::int64_t>(count, m_starts[next].sample - m_position));
            m_piece->add(frame, offset, count);
            offset += count;
            m_position += count;
        }
    }

    // Opened on its first sample: the decoder knows the samples' form by then.
    void openPiece() {
        const std::size_t n = m_written.size() + 1;
        const fs::path name = pieceName(m_request, n);
        checkPieceName(name, m_protected);
        const PieceStart& start = m_starts[n - 1];
        const PieceTags tags =
            start.plan < m_request.tags.size() ? m_request.tags[start.plan] : PieceTags{};
        std::vector<PieceChapter> chapters;
        if (m_chapters != nullptr) {
            const std::optional<std::int64_t> end =
                n < m_starts.size() ? std::optional(m_starts[n].sample) : std::nullopt;
            chapters = chaptersWithin(*m_chapters, start.sample, end, AVRational{1, m_rate});
        }
        m_piece = std::make_unique<EncodedPiece>(m_source, *m_decoder.get(), m_folder, name,
                                                 trackText(n, m_starts.size()), tags, chapters);
    }

    void closePiece() {
        m_piece->finish();
        m_piece->commit();
        m_piece.reset();
        m_written.push_back(pieceName(m_request, m_written.size() + 1));
    }

    void report(std::int64_t position) {
        if (m_size == 0 || position < 0)
            return;
        if (!m_progress.at(static_cast<double>(position) / static_cast<double>(m_size)))
            stop();
    }

    [[noreturn]] void stop() {
        m_piece.reset();
        throw JobFailure({.kind = FailureKind::Cancelled, .count = m_written.size()});
    }

    const AudioCutRequest& m_request;
    Progress& m_progress;
    OutputFolder& m_folder;
    Source m_source;
    Decoder m_decoder;
    Frame m_frame;
    int m_rate;
    std::int64_t m_size = 0;
    std::vector<fs::path> m_protected;
    const AVFormatContext* m_chapters = nullptr;
    std::vector<PieceStart> m_starts;
    std::int64_t m_position = 0;  // samples decoded so far
    std::unique_ptr<EncodedPiece> m_piece;
    std::vector<fs::path> m_written;
};

}  // namespace

bool cutsOnTheSample(const OpenedFile& recording) {
    const Source source(recording, nullptr);
    return source.audio()->codecpar->codec_id == AV_CODEC_ID_FLAC;
}

std::vector<AudioPiece> cutOnTheSample(const AudioCutRequest& request,
                                       const ProgressCallback& progress) {
    OutputFolder folder(pieceName(request, 1));
    folder.removeLeftovers(fs::path(request.outputStem).filename().string(),
                           request.input.path.extension().string());
    Progress shown(progress);
    std::optional<std::int64_t> samples;
    {
        SampleCutter cutter(request, shown, folder);
        samples = cutter.statedSamples();
        if (!samples) {
            shown.startPass(0, kCountingShare);
            samples = countSamples(request, shown);
            shown.startPass(kCountingShare, 1);
        }
        // A header that states a wrong length (a file cut short keeps the length of
        // the whole) is found out at the end: every piece is then written again with
        // the true count, each as the first time.
        samples = cutter.run(pieceStarts(request, cutter.rate(), *samples));
        if (!samples)
            return cutter.pieces();
    }
    SampleCutter again(request, shown, folder);
    if (again.run(pieceStarts(request, again.rate(), *samples)))
        fail(FailureKind::ReadAudio, request.input.path, "the recording changed while it was cut");
    return again.pieces();
}

}  // namespace tesmoro::audio
