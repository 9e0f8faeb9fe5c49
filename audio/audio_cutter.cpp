#include "audio/audio_cutter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

#include "engine/job_failure.h"

namespace tesmoro::audio {

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- failures

std::string reasonOf(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

[[noreturn]] void fail(FailureKind kind, const fs::path& path, int error) {
    throw JobFailure({.kind = kind, .path = path.string(), .reason = reasonOf(error)});
}

// ---------------------------------------------------------------- FFmpeg objects

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using InputContext = std::unique_ptr<AVFormatContext, InputCloser>;

// An output context owns its file: closing it flushes and closes the file too.
struct OutputCloser {
    void operator()(AVFormatContext* context) const {
        if (context->pb != nullptr)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using OutputContext = std::unique_ptr<AVFormatContext, OutputCloser>;

struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketFreer>;

struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameFreer>;

struct CodecFreer {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;

// Drops a packet's reference when a loop turn ends, however it ends.
class PacketUse {
public:
    explicit PacketUse(AVPacket* packet) : m_packet(packet) {}
    ~PacketUse() { av_packet_unref(m_packet); }
    PacketUse(const PacketUse&) = delete;
    PacketUse& operator=(const PacketUse&) = delete;

private:
    AVPacket* m_packet;
};

Packet newPacket() {
    Packet packet(av_packet_alloc());
    if (!packet)
        throw JobFailure({.kind = FailureKind::OutOfMemory});
    return packet;
}

// A name FFmpeg takes as a file whatever it holds: "a:b.mp3" is no protocol.
std::string urlOf(const fs::path& path) {
    return "file:" + path.string();
}

// `format` names the container when it is known (a piece just written), so that even a
// piece of a single frame is read as what it is.
InputContext openInput(const fs::path& path, FailureKind kind,
                       const AVInputFormat* format = nullptr) {
    AVFormatContext* context = nullptr;
    const int opened = avformat_open_input(&context, urlOf(path).c_str(), format, nullptr);
    if (opened < 0)
        fail(kind, path, opened);
    InputContext input(context);
    const int found = avformat_find_stream_info(context, nullptr);
    if (found < 0)
        fail(kind, path, found);
    return input;
}

int audioStreamOf(AVFormatContext* context, const fs::path& path, FailureKind kind) {
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        fail(kind, path, index);
    return index;
}

// A packet's time in its stream: the presentation time, else the decoding time.
std::int64_t packetTime(const AVPacket& packet) {
    return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
}

// ---------------------------------------------------------------- exact times

ExactTime reduced(std::int64_t ticks, std::int64_t perSecond) {
    const std::int64_t divisor = std::gcd(ticks, perSecond);
    if (divisor > 1)
        return {ticks / divisor, perSecond / divisor};
    return {ticks, perSecond};
}

ExactTime timeOf(std::int64_t ticks, AVRational base) {
    std::int64_t scaled = 0;
    if (__builtin_mul_overflow(ticks, static_cast<std::int64_t>(base.num), &scaled))
        return reduced(av_rescale_q(ticks, base, AVRational{1, 1000000000}), 1000000000);
    return reduced(scaled, base.den);
}

// a + sign × b, exact while the common denominator stays in range (it does for any
// sample rate and time base met in practice), else to the nanosecond.
ExactTime combined(ExactTime a, ExactTime b, int sign) {
    const std::int64_t divisor = std::gcd(a.perSecond, b.perSecond);
    std::int64_t common = 0;
    std::int64_t left = 0;
    std::int64_t right = 0;
    std::int64_t total = 0;
    if (!__builtin_mul_overflow(a.perSecond / divisor, b.perSecond, &common) &&
        !__builtin_mul_overflow(a.ticks, common / a.perSecond, &left) &&
        !__builtin_mul_overflow(b.ticks * sign, common / b.perSecond, &right) &&
        !__builtin_add_overflow(left, right, &total)) {
        return reduced(total, common);
    }
    constexpr std::int64_t kNano = 1000000000;
    return {
        av_rescale(a.ticks, kNano, a.perSecond) + sign * av_rescale(b.ticks, kNano, b.perSecond),
        kNano};
}

// ---------------------------------------------------------------- where playing starts

// How far past its first packet's time a file starts playing when FFmpeg decodes it
// alone: the encoder delay its headers declare (an MP3's LAME tag, an MP4's edit list,
// Opus's pre-skip), plus any first packet that gives no sound (Vorbis). Zero when the
// file cannot be decoded here: then it plays from its first packet.
ExactTime decoderSkip(const fs::path& file, FailureKind kind,
                      const AVInputFormat* format = nullptr) {
    InputContext input = openInput(file, kind, format);
    const int index = audioStreamOf(input.get(), file, kind);
    const AVStream* stream = input->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr)
        return {};
    Codec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        return {};
    codec->pkt_timebase = stream->time_base;
    codec->thread_count = 1;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return {};

    Packet packet = newPacket();
    Frame frame(av_frame_alloc());
    if (!frame)
        throw JobFailure({.kind = FailureKind::OutOfMemory});
    std::int64_t firstPacket = AV_NOPTS_VALUE;
    // A frame comes within a few packets for every codec; a file that gives none in
    // hundreds is taken to start playing at once.
    for (int fed = 0; fed < 500;) {
        const int read = av_read_frame(input.get(), packet.get());
        const PacketUse use(packet.get());
        if (read < 0 && read != AVERROR_EOF)
            fail(kind, file, read);
        if (read >= 0 && packet->stream_index != index)
            continue;
        if (read >= 0) {
            ++fed;
            if (firstPacket == AV_NOPTS_VALUE)
                firstPacket = packetTime(*packet);
        }
        // A packet the decoder rejects (a frame whose bit reservoir lies in the part
        // cut away) is skipped, as a player skips it.
        avcodec_send_packet(codec.get(), read >= 0 ? packet.get() : nullptr);
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            const std::int64_t start =
                frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
            const bool sounds = frame->nb_samples > 0;
            av_frame_unref(frame.get());
            if (sounds) {
                if (start == AV_NOPTS_VALUE || firstPacket == AV_NOPTS_VALUE)
                    return {};
                return timeOf(start - firstPacket, stream->time_base);
            }
        }
        if (read < 0)
            break;
    }
    return {};
}

// What a piece just written skips. FFmpeg cannot read back every piece it writes (an
// MP3 piece of a single frame has no second frame to confirm the first): such a piece
// is taken to skip what the recording's start skips.
ExactTime pieceSkip(const fs::path& piece, const AVInputFormat* demuxer, ExactTime otherwise) {
    try {
        return decoderSkip(piece, FailureKind::WriteAudio, demuxer);
    } catch (const JobFailure&) {
        return otherwise;
    }
}

// ---------------------------------------------------------------- the pieces' form

// The muxer of the input's own container. The extension picks among a family ("song.m4b"
// is written as the iPod kind of MP4, "talk.opus" as Ogg), as long as it takes the codec;
// otherwise the demuxer's own name decides.
const AVOutputFormat* chooseMuxer(const AVInputFormat* demuxer, const fs::path& input,
                                  AVCodecID codec) {
    const std::string probeName = "piece" + input.extension().string();
    const AVOutputFormat* byName = av_guess_format(nullptr, probeName.c_str(), nullptr);
    const std::string_view family = demuxer->name;
    auto inFamily = [&](std::string_view name) {
        for (std::size_t start = 0; start <= family.size();) {
            const std::size_t end = std::min(family.find(',', start), family.size());
            if (family.substr(start, end - start) == name)
                return true;
            start = end + 1;
        }
        return false;
    };
    if (byName != nullptr && inFamily(byName->name))
        return byName;
    if (byName != nullptr && avformat_query_codec(byName, codec, FF_COMPLIANCE_NORMAL) == 1)
        return byName;
    for (std::size_t start = 0; start <= family.size();) {
        const std::size_t end = std::min(family.find(',', start), family.size());
        const std::string name(family.substr(start, end - start));
        const AVOutputFormat* muxer = av_guess_format(name.c_str(), nullptr, nullptr);
        if (muxer != nullptr && avformat_query_codec(muxer, codec, FF_COMPLIANCE_NORMAL) != 0)
            return muxer;
        start = end + 1;
    }
    return byName;
}

// Muxers that store a cover picture from a picture stream.
bool takesPictures(const AVOutputFormat* muxer) {
    for (const std::string_view name : {"mp3", "ipod", "mp4", "mov", "flac"}) {
        if (muxer->name == name)
            return true;
    }
    return false;
}

// Tags that describe the whole recording's length or its gapless trimming, which no
// piece shares: copied, they would make players cut or time the piece wrongly.
bool describesTheWhole(std::string_view key) {
    for (const std::string_view whole : {"duration", "tlen", "itunsmpb", "length"}) {
        if (key.size() == whole.size() &&
            std::equal(key.begin(), key.end(), whole.begin(), [](char a, char b) {
                return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
            })) {
            return true;
        }
    }
    return false;
}

void copyTags(AVDictionary** to, const AVDictionary* from) {
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(from, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        if (!describesTheWhole(entry->key))
            av_dict_set(to, entry->key, entry->value, 0);
    }
}

// Ogg keeps its comments with the stream; the other containers with the file.
bool keepsTagsWithStream(const AVOutputFormat* muxer) {
    for (const std::string_view name : {"ogg", "oga", "opus", "spx"}) {
        if (muxer->name == name)
            return true;
    }
    return false;
}

// How the pieces are written and read back: the recording's own container.
struct PieceForm {
    const AVOutputFormat* muxer = nullptr;
    const AVInputFormat* demuxer = nullptr;
    // An MP3 recording without a LAME header plays from its first sample; its pieces
    // get none either, or their decoder would skip the 529 samples such a header implies.
    bool lameHeader = true;
};

// What a piece is copied from: a recording (or a piece read back), its audio stream
// and its cover pictures.
struct Source {
    fs::path path;
    InputContext input;
    int audio = -1;
    std::vector<int> pictures;
    PieceForm form;
};

/// Opens a recording (form unknown: taken from it) or a piece read back (form given).
Source openSource(const fs::path& path, FailureKind kind, const PieceForm* form) {
    Source source;
    source.path = path;
    source.input = openInput(path, kind, form != nullptr ? form->demuxer : nullptr);
    AVFormatContext* input = source.input.get();
    source.audio = audioStreamOf(input, path, kind);
    const AVStream* audio = input->streams[source.audio];
    if (form != nullptr) {
        source.form = *form;
    } else {
        source.form.demuxer = input->iformat;
        source.form.muxer = chooseMuxer(input->iformat, path, audio->codecpar->codec_id);
    }
    if (source.form.muxer == nullptr)
        fail(FailureKind::WriteAudio, path, AVERROR_MUXER_NOT_FOUND);
    if (takesPictures(source.form.muxer)) {
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            if ((input->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0 &&
                input->streams[i]->attached_pic.size > 0) {
                source.pictures.push_back(static_cast<int>(i));
            }
        }
    }
    // The pictures come as the first packets read; they are written from the streams.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) != source.audio)
            input->streams[i]->discard = AVDISCARD_ALL;
    }
    return source;
}

// ---------------------------------------------------------------- one piece

// A name in the same folder that no one else uses, created empty with the usual
// permissions (the umask applies, as to any file the program makes).
fs::path createTemporaryBeside(const fs::path& final) {
    static std::mt19937_64 random(std::random_device{}());
    int lastError = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
        const fs::path temporary =
            final.parent_path() / ("." + final.filename().string() + suffix + ".part");
        const int descriptor =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            ::close(descriptor);
            return temporary;
        }
        lastError = errno;
        if (lastError != EEXIST)
            break;
    }
    fail(FailureKind::WriteAudio, final, AVERROR(lastError));
}

// Writes one piece under a temporary name beside its final one; only commit() puts it
// in place. Destroyed uncommitted (a failure, a stop), it removes the temporary file.
class PieceWriter {
public:
    PieceWriter(const Source& source, fs::path final, const std::string& track)
        : m_final(std::move(final)), m_temporary(createTemporaryBeside(m_final)) {
        AVFormatContext* context = nullptr;
        const int made =
            avformat_alloc_output_context2(&context, source.form.muxer, nullptr, nullptr);
        if (made < 0)
            failWrite(made);
        m_output.reset(context);

        const AVFormatContext* input = source.input.get();
        m_audio = addStream(input->streams[source.audio]);
        copyTags(&context->metadata, input->metadata);
        av_dict_set(&context->metadata, "track", track.c_str(), 0);
        if (keepsTagsWithStream(source.form.muxer) ||
            av_dict_get(m_audio->metadata, "track", nullptr, 0) != nullptr) {
            av_dict_set(&m_audio->metadata, "track", track.c_str(), 0);
        }
        std::vector<std::pair<AVStream*, const AVPacket*>> pictures;
        for (const int index : source.pictures) {
            const AVStream* picture = input->streams[index];
            pictures.emplace_back(addStream(picture), &picture->attached_pic);
        }

        // The name the muxer sees is the final one: some check the extension.
        context->url = av_strdup(m_final.c_str());
        const int opened = avio_open(&context->pb, urlOf(m_temporary).c_str(), AVIO_FLAG_WRITE);
        if (opened < 0)
            failWrite(opened);
        m_mp3 = std::string_view(source.form.muxer->name) == "mp3";
        AVDictionary* options = nullptr;
        if (m_mp3 && !source.form.lameHeader)
            av_dict_set(&options, "write_xing", "0", 0);
        const int started = avformat_write_header(context, &options);
        av_dict_free(&options);
        if (started < 0)
            failWrite(started);
        for (const auto& [stream, picture] : pictures)
            writePicture(stream, *picture);
    }

    ~PieceWriter() {
        if (m_committed)
            return;
        m_output.reset();
        ::unlink(m_temporary.c_str());
    }

    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    /// Writes an audio packet whose times are `shift` later in `base` than in the piece.
    void write(AVPacket& packet, std::int64_t shift, AVRational base) {
        if (packet.pts != AV_NOPTS_VALUE)
            packet.pts -= shift;
        if (packet.dts != AV_NOPTS_VALUE)
            packet.dts -= shift;
        av_packet_rescale_ts(&packet, base, m_audio->time_base);
        if (m_mp3 && m_packets > 0)
            keepDelayOfFirstPacket(packet);
        ++m_packets;
        packet.stream_index = m_audio->index;
        packet.pos = -1;
        const int written = av_write_frame(m_output.get(), &packet);
        if (written < 0)
            failWrite(written);
        checkFile();
    }

    /// Completes the file under its temporary name.
    const fs::path& finish() {
        const int ended = av_write_trailer(m_output.get());
        if (ended < 0)
            failWrite(ended);
        checkFile();
        const int closed = avio_closep(&m_output->pb);
        if (closed < 0)
            failWrite(closed);
        return m_temporary;
    }

    /// Puts the finished file under its final name, replacing what was there.
    void commit() {
        if (::rename(m_temporary.c_str(), m_final.c_str()) != 0)
            failWrite(AVERROR(errno));
        m_committed = true;
    }

private:
    AVStream* addStream(const AVStream* from) {
        AVStream* stream = avformat_new_stream(m_output.get(), nullptr);
        if (stream == nullptr)
            failWrite(AVERROR(ENOMEM));
        const int copied = avcodec_parameters_copy(stream->codecpar, from->codecpar);
        if (copied < 0)
            failWrite(copied);
        // The container picks its own tag for the codec.
        stream->codecpar->codec_tag = 0;
        stream->time_base = from->time_base;
        stream->disposition = from->disposition;
        copyTags(&stream->metadata, from->metadata);
        return stream;
    }

    // FFmpeg's MP3 muxer takes the encoder delay for its LAME header from the first
    // packet that tells one, and reads the padding at the end of a piece that does not
    // start the recording (delay 0 so far) as a delay of -529, which players read as
    // 4096 samples to skip. A skip of 529 on such a packet reads as delay 0, the truth.
    static void keepDelayOfFirstPacket(AVPacket& packet) {
        std::size_t size = 0;
        std::uint8_t* skip = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
        constexpr std::uint32_t kDecoderDelay = 528 + 1;
        if (skip == nullptr || size < 10)
            return;
        const std::uint32_t start =
            static_cast<std::uint32_t>(skip[0]) | static_cast<std::uint32_t>(skip[1]) << 8 |
            static_cast<std::uint32_t>(skip[2]) << 16 | static_cast<std::uint32_t>(skip[3]) << 24;
        if (start >= kDecoderDelay)
            return;
        skip[0] = static_cast<std::uint8_t>(kDecoderDelay & 0xFF);
        skip[1] = static_cast<std::uint8_t>(kDecoderDelay >> 8);
        skip[2] = 0;
        skip[3] = 0;
    }

    void writePicture(AVStream* stream, const AVPacket& picture) {
        Packet packet(av_packet_clone(&picture));
        if (!packet)
            failWrite(AVERROR(ENOMEM));
        packet->stream_index = stream->index;
        packet->pts = 0;
        packet->dts = 0;
        packet->pos = -1;
        const int written = av_write_frame(m_output.get(), packet.get());
        if (written < 0)
            failWrite(written);
    }

    // A write the file refused (a full disk) shows in the file's error, not always in
    // the call's result.
    void checkFile() {
        if (m_output->pb != nullptr && m_output->pb->error < 0)
            failWrite(m_output->pb->error);
    }

    [[noreturn]] void failWrite(int error) { fail(FailureKind::WriteAudio, m_final, error); }

    fs::path m_final;
    fs::path m_temporary;
    OutputContext m_output;
    AVStream* m_audio = nullptr;
    bool m_mp3 = false;
    std::size_t m_packets = 0;
    bool m_committed = false;
};

// ---------------------------------------------------------------- names

fs::path pieceName(const AudioCutRequest& request, std::size_t n) {
    return fs::path(request.outputStem + std::to_string(n) + request.input.extension().string());
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

SpecialKind specialKindAt(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return SpecialKind::None;
    if (S_ISLNK(status.st_mode))
        return SpecialKind::SymbolicLink;
    if (S_ISFIFO(status.st_mode))
        return SpecialKind::Fifo;
    if (S_ISSOCK(status.st_mode))
        return SpecialKind::Socket;
    if (S_ISDIR(status.st_mode))
        return SpecialKind::Folder;
    return SpecialKind::Device;
}

// Piece n's name must not be a protected file (under any name: a hard link is the
// same file) nor something other than a regular file.
void checkPieceName(const fs::path& name, const std::vector<fs::path>& protectedFiles) {
    for (const fs::path& file : protectedFiles) {
        if (sameFile(name, file))
            throw JobFailure({.kind = FailureKind::OutputIsInput, .path = name.string()});
    }
    if (const SpecialKind kind = specialKindAt(name); kind != SpecialKind::None)
        throw JobFailure(
            {.kind = FailureKind::SpecialFile, .path = name.string(), .special = kind});
}

// A protected file named like a piece the cut may reach ("talk3.mp3" beside "talk"
// pieces) fails the cut before any piece is written.
void checkProtectedNames(const AudioCutRequest& request,
                         const std::vector<fs::path>& protectedFiles, std::size_t reach) {
    const std::string stem = fs::path(request.outputStem).filename().string();
    const std::string extension = request.input.extension().string();
    for (const fs::path& file : protectedFiles) {
        const std::string name = file.filename().string();
        if (name.size() <= stem.size() + extension.size() ||
            name.compare(0, stem.size(), stem) != 0 ||
            name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
            continue;
        }
        const std::string digits =
            name.substr(stem.size(), name.size() - stem.size() - extension.size());
        if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::size_t n = std::stoul(digits);
        if (n <= reach)
            checkPieceName(pieceName(request, n), protectedFiles);
    }
}

// ---------------------------------------------------------------- the cut

constexpr std::size_t kMostPieces = 32767;

// The planned cuts in hundredths: every fixed length, or each listed time.
class CutTimes {
public:
    explicit CutTimes(const AudioCutRequest& request)
        : m_length(request.fixedLength), m_times(request.cuts) {}

    std::optional<std::int64_t> next() const {
        if (m_length > 0) {
            std::int64_t time = 0;
            if (__builtin_mul_overflow(m_length, m_step, &time))
                return std::nullopt;
            return time;
        }
        if (m_step - 1 < static_cast<std::int64_t>(m_times.size()))
            return m_times[static_cast<std::size_t>(m_step - 1)];
        return std::nullopt;
    }

    void pass() { ++m_step; }

    /// How many pieces a recording of `duration` (in AV_TIME_BASE) gives, from its
    /// estimated length, for the tags' count; the real count may differ by a cut.
    std::size_t piecesFor(std::int64_t duration) const {
        std::size_t pieces = 1;
        CutTimes walk = *this;
        for (auto cut = walk.next(); cut && pieces < kMostPieces; cut = walk.next()) {
            if (av_compare_ts(*cut, AVRational{1, 100}, duration, AV_TIME_BASE_Q) >= 0)
                break;
            ++pieces;
            walk.pass();
        }
        return pieces;
    }

private:
    std::int64_t m_length;
    std::vector<std::int64_t> m_times;
    std::int64_t m_step = 1;
};

bool isPcm(AVCodecID codec) {
    return codec >= AV_CODEC_ID_PCM_S16LE && codec < AV_CODEC_ID_ADPCM_IMA_QT;
}

struct WrittenPiece {
    fs::path path;
    std::int64_t start = 0;  // its first packet's time from the recording's first, input ticks
    ExactTime skip;          // what its decoder skips
};

class RecordingCutter {
public:
    RecordingCutter(const AudioCutRequest& request, const ProgressCallback& progress)
        : m_request(request),
          m_progress(progress),
          m_source(openSource(request.input, FailureKind::ReadAudio, nullptr)),
          m_stream(m_source.input->streams[m_source.audio]),
          m_plan(request),
          m_recordingSkip(decoderSkip(request.input, FailureKind::ReadAudio)) {
        m_source.form.lameHeader = m_recordingSkip.ticks > 0;
        m_protected = request.neverOverwrite;
        m_protected.push_back(request.input);
        const AVCodecParameters* codec = m_stream->codecpar;
        if (isPcm(codec->codec_id) && codec->block_align > 0 && codec->sample_rate > 0)
            m_pcmBlock = codec->block_align;
        std::int64_t duration = m_source.input->duration;
        if (duration == AV_NOPTS_VALUE && m_stream->duration != AV_NOPTS_VALUE)
            duration = av_rescale_q(m_stream->duration, m_stream->time_base, AV_TIME_BASE_Q);
        m_expectedTotal = duration == AV_NOPTS_VALUE ? 0 : m_plan.piecesFor(duration);
        const std::size_t reach = request.fixedLength > 0
                                      ? (m_expectedTotal == 0 ? kMostPieces : m_expectedTotal + 1)
                                      : request.cuts.size() + 1;
        checkProtectedNames(request, m_protected, reach);
        const std::int64_t size = avio_size(m_source.input->pb);
        m_size = size > 0 ? size : 0;
    }

    std::vector<AudioPiece> run() {
        const ExactTime recordingSkip = m_recordingSkip;
        const AVRational base = m_stream->time_base;
        m_skipTicks = av_rescale_rnd(recordingSkip.ticks, base.den,
                                     recordingSkip.perSecond * base.num, AV_ROUND_UP);
        Packet packet = newPacket();
        for (;;) {
            const int read = av_read_frame(m_source.input.get(), packet.get());
            const PacketUse use(packet.get());
            if (read == AVERROR_EOF)
                break;
            if (read < 0)
                fail(FailureKind::ReadAudio, m_request.input, read);
            if (packet->stream_index != m_source.audio)
                continue;
            take(*packet);
            report(packet->pos);
        }
        // A last piece that would play nothing past its decoder's skip (only the
        // encoder's padding at the end) stays with the piece before it.
        writeHeldBack();
        if (m_piece)
            closePiece();
        if (m_written.empty())
            fail(FailureKind::ReadAudio, m_request.input, AVERROR_INVALIDDATA);
        if (m_written.size() != m_expectedTotal)
            renumberTracks();
        if (m_progress && !m_progress(1.0))
            stop();

        std::vector<AudioPiece> pieces;
        for (const WrittenPiece& piece : m_written) {
            const ExactTime start = timeOf(piece.start, base);
            pieces.push_back(
                {piece.path, combined(combined(start, piece.skip, 1), recordingSkip, -1)});
        }
        return pieces;
    }

private:
    void take(AVPacket& packet) {
        std::int64_t time = packetTime(packet);
        if (time == AV_NOPTS_VALUE)
            time = m_expectedNext == AV_NOPTS_VALUE ? 0 : m_expectedNext;
        if (m_first == AV_NOPTS_VALUE)
            m_first = time;
        m_expectedNext = packet.duration > 0 ? time + packet.duration : AV_NOPTS_VALUE;
        const std::int64_t fromFirst = time - m_first;
        if (m_pcmBlock > 0) {
            takePcm(packet, fromFirst);
            return;
        }
        // A packet's time is counted from the recording's first packet: a piece that
        // starts with it, skipping what the recording's start skips, starts playing then.
        bool cut = false;
        for (auto next = m_plan.next();
             next && av_compare_ts(fromFirst, m_stream->time_base, *next, AVRational{1, 100}) >= 0;
             next = m_plan.next()) {
            m_plan.pass();
            cut = true;
        }
        if (!m_piece) {
            openPiece(fromFirst);
        } else if (cut) {
            // Two cuts with no sound between them make one.
            writeHeldBack();
            m_holding = true;
            m_heldStart = fromFirst;
            m_heldSound = 0;
        }
        if (!m_holding) {
            m_piece->write(packet, m_pieceStart, m_stream->time_base);
            return;
        }
        // The next piece begins only once it has sound past what its decoder skips:
        // until then its packets wait, and the piece before stays open.
        Packet held(av_packet_clone(&packet));
        if (!held)
            throw JobFailure({.kind = FailureKind::OutOfMemory});
        m_held.push_back(std::move(held));
        m_heldSound += soundingTicks(packet);
        if (m_heldSound > m_skipTicks) {
            closePiece();
            openPiece(m_heldStart);
            writeHeldBack();
        }
    }

    // How much of a packet plays: not what the container marks as padding to discard.
    std::int64_t soundingTicks(const AVPacket& packet) const {
        if ((packet.flags & AV_PKT_FLAG_DISCARD) != 0)
            return 0;
        std::int64_t ticks = packet.duration;
        std::size_t size = 0;
        const std::uint8_t* skip =
            av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
        const int rate = m_stream->codecpar->sample_rate;
        if (skip != nullptr && size >= 10 && rate > 0) {
            const std::int64_t discarded =
                static_cast<std::int64_t>(skip[0]) | static_cast<std::int64_t>(skip[1]) << 8 |
                static_cast<std::int64_t>(skip[2]) << 16 | static_cast<std::int64_t>(skip[3]) << 24;
            const std::int64_t padding =
                static_cast<std::int64_t>(skip[4]) | static_cast<std::int64_t>(skip[5]) << 8 |
                static_cast<std::int64_t>(skip[6]) << 16 | static_cast<std::int64_t>(skip[7]) << 24;
            ticks -= av_rescale_q(discarded + padding, AVRational{1, rate}, m_stream->time_base);
        }
        return ticks > 0 ? ticks : 0;
    }

    // Writes the packets held back into the open piece.
    void writeHeldBack() {
        for (Packet& held : m_held)
            m_piece->write(*held, m_pieceStart, m_stream->time_base);
        m_held.clear();
        m_holding = false;
    }

    // Samples stand alone in PCM: a packet is split at the very sample of a cut.
    void takePcm(AVPacket& packet, std::int64_t fromFirst) {
        const int rate = m_stream->codecpar->sample_rate;
        const AVRational sampleBase{1, rate};
        std::int64_t firstSample = av_rescale_q(fromFirst, m_stream->time_base, sampleBase);
        std::int64_t samples = packet.size / m_pcmBlock;
        if (!m_piece)
            openPiece(fromFirst);
        for (auto next = m_plan.next(); next; next = m_plan.next()) {
            const std::int64_t cutSample = av_rescale_rnd(*next, rate, 100, AV_ROUND_UP);
            if (cutSample >= firstSample + samples)
                break;
            m_plan.pass();
            const std::int64_t before = cutSample - firstSample;
            if (before > 0) {
                Packet head(av_packet_clone(&packet));
                if (!head)
                    throw JobFailure({.kind = FailureKind::OutOfMemory});
                head->size = static_cast<int>(before * m_pcmBlock);
                head->duration = av_rescale_q(before, sampleBase, m_stream->time_base);
                m_piece->write(*head, m_pieceStart, m_stream->time_base);
                packet.data += head->size;
                packet.size -= head->size;
                firstSample = cutSample;
                samples -= before;
            }
            // A cut at or before the packet's first sample starts the next piece with it.
            const std::int64_t start = av_rescale_q(firstSample, sampleBase, m_stream->time_base);
            if (before > 0 || m_piecePackets > 0) {
                closePiece();
                openPiece(start);
            }
            packet.pts = packet.dts = start + m_first;
            packet.duration = av_rescale_q(samples, sampleBase, m_stream->time_base);
        }
        if (packet.size > 0)
            m_piece->write(packet, m_pieceStart, m_stream->time_base);
        ++m_piecePackets;
    }

    void openPiece(std::int64_t start) {
        const std::size_t n = m_written.size() + 1;
        const fs::path name = pieceName(m_request, n);
        if (n > kMostPieces)
            throw JobFailure({.kind = FailureKind::TooManyFiles, .path = name.string()});
        checkPieceName(name, m_protected);
        m_piece = std::make_unique<PieceWriter>(m_source, name, trackText(n, m_expectedTotal));
        m_pieceStart = start;
        m_piecePackets = 0;
    }

    void closePiece() {
        const fs::path& finished = m_piece->finish();
        const fs::path name = pieceName(m_request, m_written.size() + 1);
        const ExactTime skip = pieceSkip(finished, m_source.form.demuxer, m_recordingSkip);
        m_piece->commit();
        m_piece.reset();
        m_written.push_back({name, m_pieceStart, skip});
    }

    static std::string trackText(std::size_t n, std::size_t total) {
        if (total == 0)
            return std::to_string(n);
        return std::to_string(n) + "/" + std::to_string(total);
    }

    // The count in the tags was an estimate from the recording's header, which was off
    // by a piece: each piece is copied once more with the true count.
    void renumberTracks() {
        const std::size_t total = m_written.size();
        for (std::size_t i = 0; i < total; ++i) {
            WrittenPiece& written = m_written[i];
            Source piece = openSource(written.path, FailureKind::WriteAudio, &m_source.form);
            std::optional<PieceWriter> copy;
            copy.emplace(piece, written.path, trackText(i + 1, total));
            const AVRational base = piece.input->streams[piece.audio]->time_base;
            Packet packet = newPacket();
            for (;;) {
                const int read = av_read_frame(piece.input.get(), packet.get());
                const PacketUse use(packet.get());
                if (read == AVERROR_EOF)
                    break;
                if (read < 0)
                    fail(FailureKind::WriteAudio, written.path, read);
                if (packet->stream_index == piece.audio)
                    copy->write(*packet, 0, base);
            }
            written.skip = pieceSkip(copy->finish(), m_source.form.demuxer, m_recordingSkip);
            copy->commit();
        }
    }

    void report(std::int64_t position) {
        if (!m_progress || m_size == 0 || position < 0)
            return;
        const double done = static_cast<double>(position) / static_cast<double>(m_size);
        if (done < m_reported + 0.001)
            return;
        m_reported = done;
        if (!m_progress(done < 1 ? done : 1))
            stop();
    }

    [[noreturn]] void stop() {
        m_held.clear();
        m_piece.reset();
        throw JobFailure({.kind = FailureKind::Cancelled, .count = m_written.size()});
    }

    const AudioCutRequest& m_request;
    const ProgressCallback& m_progress;
    Source m_source;
    const AVStream* m_stream;
    CutTimes m_plan;
    ExactTime m_recordingSkip;
    std::vector<fs::path> m_protected;
    std::size_t m_expectedTotal = 0;
    std::int64_t m_size = 0;
    double m_reported = 0;
    int m_pcmBlock = 0;
    std::int64_t m_first = AV_NOPTS_VALUE;
    std::int64_t m_expectedNext = AV_NOPTS_VALUE;
    std::unique_ptr<PieceWriter> m_piece;
    std::int64_t m_pieceStart = 0;
    std::size_t m_piecePackets = 0;
    std::int64_t m_skipTicks = 0;
    bool m_holding = false;
    std::int64_t m_heldStart = 0;
    std::int64_t m_heldSound = 0;
    std::vector<Packet> m_held;
    std::vector<WrittenPiece> m_written;
};

void checkRegularFile(const fs::path& input) {
    struct stat status {};
    if (::stat(input.c_str(), &status) != 0) {
        fail(FailureKind::ReadAudio, input, AVERROR(errno));
    }
    if (!S_ISREG(status.st_mode))
        throw JobFailure({.kind = FailureKind::InputNotAFile, .path = input.string()});
}

}  // namespace

std::vector<AudioPiece> cutRecording(const AudioCutRequest& request,
                                     const ProgressCallback& progress) {
    checkRegularFile(request.input);
    RecordingCutter cutter(request, progress);
    return cutter.run();
}

}  // namespace tesmoro::audio
