#include "audio/audio_cutter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

extern "C" {
#include <libavutil/base64.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

#include "audio/exact_time.h"
#include "audio/ffmpeg_objects.h"
#include "audio/piece_file.h"
#include "audio/piece_tags.h"
#include "engine/characters.h"
#include "engine/job_failure.h"

namespace tesmoro::audio {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostPieces = 32767;
constexpr AVRational kHundredths{1, 100};

std::uint32_t littleEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// ---------------------------------------------------------------- where playing starts

// Reading that no one asks to stop: short pieces just written.
const ProgressCallback kNoProgress;

// How far past its first packet's time a file starts playing when FFmpeg decodes it
// alone: the encoder delay its headers declare (an MP3's LAME tag, an MP4's edit list,
// Opus's pre-skip), a first packet that gives no sound (Vorbis), a first frame the
// decoder cannot use. Zero when FFmpeg has no decoder for it: it plays from its first
// packet then.
ExactTime decoderSkip(const OpenedFile& file) {
    const MediaInput input(file, kNoProgress);
    const int index = input.onlyAudioStream();
    const AVStream* stream = input->streams[index];
    std::optional<Decoder> decoder;
    try {
        decoder.emplace(input, index);
    } catch (const JobFailure& failure) {
        if (failure.facts().kind == FailureKind::OutOfMemory)
            throw;
        return {};
    }
    Packet packet;
    Frame frame;
    std::int64_t firstPacket = AV_NOPTS_VALUE;
    // A frame comes within a few packets for every codec; a file that gives none in
    // hundreds is taken to play from its first packet.
    for (int fed = 0; fed < 500;) {
        packet.unref();
        const int read = input.readFrame(packet.get());
        if (read != AVERROR_EOF)
            check(read, FailureKind::ReadAudio, file.path);
        if (read >= 0 && packet->stream_index != index)
            continue;
        if (read >= 0 && firstPacket == AV_NOPTS_VALUE)
            firstPacket = packetTime(*packet.get());
        ++fed;
        // A packet the decoder rejects is passed over, as a player passes over it.
        avcodec_send_packet(decoder->get(), read >= 0 ? packet.get() : nullptr);
        while (avcodec_receive_frame(decoder->get(), frame.get()) == 0) {
            const std::int64_t start = frameTime(*frame.get());
            const bool sounds = frame->nb_samples > 0;
            frame.unref();
            if (!sounds)
                continue;
            if (start == AV_NOPTS_VALUE || firstPacket == AV_NOPTS_VALUE)
                return {};
            return exactTime(start - firstPacket, stream->time_base);
        }
        if (read < 0)
            break;
    }
    return {};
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

// ---------------------------------------------------------------- the pieces' form

// The muxer of the input's own container. The extension picks among a family ("book.m4b"
// is written as the iPod kind of MP4), as long as that muxer takes the codec; otherwise
// the demuxer's own names decide ("talk.opus" is written as Ogg).
const AVOutputFormat* chooseMuxer(const AVInputFormat* demuxer, const fs::path& input,
                                  AVCodecID codec) {
    const std::string probeName = "piece" + input.extension().string();
    const AVOutputFormat* byName = av_guess_format(nullptr, probeName.c_str(), nullptr);
    std::vector<std::string> family;
    const std::string_view names = demuxer->name;
    for (std::size_t start = 0; start <= names.size();) {
        const std::size_t end = std::min(names.find(',', start), names.size());
        family.emplace_back(names.substr(start, end - start));
        start = end + 1;
    }
    if (byName != nullptr &&
        (std::find(family.begin(), family.end(), byName->name) != family.end() ||
         avformat_query_codec(byName, codec, FF_COMPLIANCE_NORMAL) == 1)) {
        return byName;
    }
    for (const std::string& name : family) {
        const AVOutputFormat* muxer = av_guess_format(name.c_str(), nullptr, nullptr);
        if (muxer != nullptr && avformat_query_codec(muxer, codec, FF_COMPLIANCE_NORMAL) != 0)
            return muxer;
    }
    return byName;
}

// Ogg keeps its comments, and a cover as a comment, with the stream; the other
// containers keep tags with the file and a cover as a picture stream.
bool isOgg(const AVOutputFormat* muxer) {
    return isOneOf(muxer->name, {"ogg", "oga", "opus", "spx"});
}

bool takesPictureStreams(const AVOutputFormat* muxer) {
    return isOneOf(muxer->name, {"mp3", "ipod", "mp4", "mov", "flac"});
}

void appendBigEndian(std::string& bytes, std::size_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Matroska keeps a cover as an attached file. FFmpeg reads an attached picture as a
// picture stream, but its Matroska muxer would write such a stream as a video track;
// it writes attachments from attachment streams only.
bool takesAttachments(const AVOutputFormat* muxer) {
    return isOneOf(muxer->name, {"matroska"});
}

const char* pictureMime(const AVStream& picture) {
    switch (picture.codecpar->codec_id) {
        case AV_CODEC_ID_PNG:
            return "image/png";
        case AV_CODEC_ID_GIF:
            return "image/gif";
        case AV_CODEC_ID_BMP:
            return "image/bmp";
        case AV_CODEC_ID_WEBP:
            return "image/webp";
        case AV_CODEC_ID_MJPEG:
            return "image/jpeg";
        default:
            return "image/";
    }
}

// A cover picture as Ogg carries it: a FLAC picture block, in base64, in the comment
// METADATA_BLOCK_PICTURE. FFmpeg reads such a comment as a picture stream, but its Ogg
// muxer writes no picture streams.
std::string pictureComment(const AVStream& picture) {
    const AVCodecParameters& codec = *picture.codecpar;
    const char* mime = pictureMime(picture);
    const AVDictionaryEntry* title = av_dict_get(picture.metadata, "title", nullptr, 0);
    const std::string description = title != nullptr ? title->value : "";
    const AVPacket& image = picture.attached_pic;
    std::string block;
    appendBigEndian(block, 3);  // the front cover
    appendBigEndian(block, std::string_view(mime).size());
    block += mime;
    appendBigEndian(block, description.size());
    block += description;
    appendBigEndian(block, static_cast<std::size_t>(std::max(codec.width, 0)));
    appendBigEndian(block, static_cast<std::size_t>(std::max(codec.height, 0)));
    appendBigEndian(block, 0);  // colour depth and palette size: not known, allowed
    appendBigEndian(block, 0);
    appendBigEndian(block, static_cast<std::size_t>(image.size));
    block.append(reinterpret_cast<const char*>(image.data), static_cast<std::size_t>(image.size));
    std::string text(static_cast<std::size_t>(AV_BASE64_SIZE(block.size())), '\0');
    av_base64_encode(text.data(), static_cast<int>(text.size()),
                     reinterpret_cast<const std::uint8_t*>(block.data()),
                     static_cast<int>(block.size()));
    text.resize(text.find('\0'));
    return text;
}

// How the pieces are written and read back: the recording's own container.
struct PieceForm {
    const AVOutputFormat* muxer = nullptr;
    // An MP3 recording without a LAME header plays from its first sample; its pieces
    // get none either, or their decoder would skip the 529 samples such a header implies.
    bool lameHeader = true;
};

// What pieces are copied from: a recording (or a piece read back), its audio stream
// and its cover pictures.
class Source {
public:
    /// Opens `file`; `form` is the recording's when this is a piece read back.
    /// The cut reports the share of the recording read, and hears a stop there.
    Source(const OpenedFile& file, const PieceForm* form) : m_input(file, kNoProgress) {
        const fs::path& path = file.path;
        // The pictures also come as the first packets read; they are written from the
        // streams instead.
        m_audio = m_input.onlyAudioStream();
        if (form != nullptr) {
            m_form = *form;
        } else {
            m_form.muxer = chooseMuxer(m_input->iformat, path, audio()->codecpar->codec_id);
            if (m_form.muxer == nullptr)
                fail(FailureKind::WriteAudio, path, errorText(AVERROR_MUXER_NOT_FOUND));
        }
        for (unsigned i = 0; i < m_input->nb_streams; ++i) {
            const AVStream* stream = m_input->streams[i];
            if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0 &&
                stream->attached_pic.size > 0) {
                m_pictures.push_back(stream);
            }
        }
    }

    const MediaInput& input() const { return m_input; }
    int audioIndex() const { return m_audio; }
    const AVStream* audio() const { return m_input->streams[m_audio]; }
    const std::vector<const AVStream*>& pictures() const { return m_pictures; }
    const PieceForm& form() const { return m_form; }
    PieceForm& form() { return m_form; }

private:
    MediaInput m_input;
    int m_audio = -1;
    std::vector<const AVStream*> m_pictures;
    PieceForm m_form;
};

// ---------------------------------------------------------------- one piece

// Writes one piece through its own file's descriptor (audio/piece_file.h); only
// commit() puts it under its final name. Destroyed uncommitted (a failure, a stop), it
// leaves nothing behind. Failures name the piece by its final name.
class PieceWriter {
public:
    PieceWriter(const Source& source, OutputFolder& folder, fs::path final,
                const std::string& track, const PieceTags& tags)
        : m_final(std::move(final)),
          m_file(folder, m_final),
          m_output(m_file.descriptor(), m_final, source.form().muxer->name) {
        AVFormatContext* context = m_output.get();
        const AVOutputFormat* muxer = source.form().muxer;
        m_mp3 = std::string_view(muxer->name) == "mp3";

        m_audio = addStream(*source.audio());
        copyRecordingTags(&context->metadata, source.input()->metadata);
        std::vector<std::pair<AVStream*, const AVPacket*>> pictures;
        for (const AVStream* picture : source.pictures()) {
            if (takesPictureStreams(muxer)) {
                pictures.emplace_back(addStream(*picture), &picture->attached_pic);
            } else if (isOgg(muxer)) {
                av_dict_set(&m_audio->metadata, "METADATA_BLOCK_PICTURE",
                            pictureComment(*picture).c_str(), AV_DICT_MULTIKEY);
            } else if (takesAttachments(muxer)) {
                addAttachment(*picture);
            }
        }
        setPieceTags(&context->metadata, &m_audio->metadata, isOgg(muxer), track, tags);

        m_output.open();
        AVDictionary* options = nullptr;
        if (m_mp3 && !source.form().lameHeader)
            av_dict_set(&options, "write_xing", "0", 0);
        const int started = avformat_write_header(context, &options);
        av_dict_free(&options);
        check(started, FailureKind::WriteAudio, m_final);
        for (const auto& [stream, picture] : pictures)
            writePicture(stream, *picture);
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
        check(av_write_frame(m_output.get(), &packet), FailureKind::WriteAudio, m_final);
        checkFile();
    }

    /// Completes the file and gives it to read back: through its own descriptor, read
    /// at offsets of its own, never by a name.
    OpenedFile finish() {
        check(av_write_trailer(m_output.get()), FailureKind::WriteAudio, m_final);
        checkFile();
        m_output.close();
        m_file.sync();
        return {m_file.descriptor(), m_final};
    }

    /// Puts the finished file under its final name, replacing what was there.
    void commit() { m_file.publish(); }

private:
    AVStream* addStream(const AVStream& from) {
        AVStream* stream = allocated(avformat_new_stream(m_output.get(), nullptr));
        check(avcodec_parameters_copy(stream->codecpar, from.codecpar), FailureKind::WriteAudio,
              m_final);
        // The container picks its own tag for the codec.
        stream->codecpar->codec_tag = 0;
        stream->time_base = from.time_base;
        stream->disposition = from.disposition;
        copyRecordingTags(&stream->metadata, from.metadata);
        return stream;
    }

    // The picture as an attached file: its bytes, its name and its type, which the
    // muxer needs, as the recording's attachment had them.
    void addAttachment(const AVStream& picture) {
        AVStream* stream = allocated(avformat_new_stream(m_output.get(), nullptr));
        AVCodecParameters& codec = *stream->codecpar;
        codec.codec_type = AVMEDIA_TYPE_ATTACHMENT;
        codec.codec_id = picture.codecpar->codec_id;
        const AVPacket& image = picture.attached_pic;
        codec.extradata = static_cast<std::uint8_t*>(allocated(
            av_mallocz(static_cast<std::size_t>(image.size) + AV_INPUT_BUFFER_PADDING_SIZE)));
        std::memcpy(codec.extradata, image.data, static_cast<std::size_t>(image.size));
        codec.extradata_size = image.size;
        copyRecordingTags(&stream->metadata, picture.metadata);
        if (av_dict_get(stream->metadata, "filename", nullptr, 0) == nullptr)
            av_dict_set(&stream->metadata, "filename", "cover", 0);
        if (av_dict_get(stream->metadata, "mimetype", nullptr, 0) == nullptr)
            av_dict_set(&stream->metadata, "mimetype", pictureMime(picture), 0);
    }

    // FFmpeg's MP3 muxer takes the encoder delay for its LAME header from the first
    // packet that tells one, and in a piece that does not start the recording (delay 0
    // so far) it reads the padding packet at the end as a delay of -529, which readers
    // take as 4096 samples to skip. A skip of 529 on such a packet reads as delay 0.
    static void keepDelayOfFirstPacket(AVPacket& packet) {
        constexpr std::uint32_t kDecoderDelay = 528 + 1;
        std::size_t size = 0;
        std::uint8_t* skip = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
        if (skip == nullptr || size < 10 || littleEndian32(skip) >= kDecoderDelay)
            return;
        skip[0] = static_cast<std::uint8_t>(kDecoderDelay & 0xFF);
        skip[1] = static_cast<std::uint8_t>(kDecoderDelay >> 8);
        skip[2] = 0;
        skip[3] = 0;
    }

    void writePicture(AVStream* stream, const AVPacket& picture) {
        Packet packet;
        check(av_packet_ref(packet.get(), &picture), FailureKind::WriteAudio, m_final);
        packet->stream_index = stream->index;
        packet->pts = 0;
        packet->dts = 0;
        packet->pos = -1;
        check(av_write_frame(m_output.get(), packet.get()), FailureKind::WriteAudio, m_final);
    }

    // A write the file refused (a full disk) shows in the file's error, not always in
    // the call's result.
    void checkFile() {
        const AVIOContext* file = m_output.get()->pb;
        if (file != nullptr && file->error < 0)
            check(file->error, FailureKind::WriteAudio, m_final);
    }

    fs::path m_final;
    PieceFile m_file;
    OutputFile m_output;
    AVStream* m_audio = nullptr;
    bool m_mp3 = false;
    std::size_t m_packets = 0;
};

// ---------------------------------------------------------------- names

fs::path pieceName(const AudioCutRequest& request, std::size_t n) {
    return fs::path(request.outputStem + std::to_string(n) +
                    request.input.path.extension().string());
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

// A piece's name must not be a protected file, under any name (a hard link, a symbolic
// link to it), nor anything but a regular file: a piece replaces only a piece.
void checkPieceName(const fs::path& name, const std::vector<fs::path>& protectedFiles) {
    for (const fs::path& file : protectedFiles) {
        std::error_code error;
        if (fs::equivalent(name, file, error))
            throw JobFailure({.kind = FailureKind::OutputIsInput, .path = name.string()});
    }
    if (const SpecialKind kind = specialKindAt(name); kind != SpecialKind::None) {
        throw JobFailure(
            {.kind = FailureKind::SpecialFile, .path = name.string(), .special = kind});
    }
}

// A protected file named like a piece the cut may reach ("talk3.mp3" among "talk"
// pieces) fails the cut before any piece is written.
void checkProtectedNames(const AudioCutRequest& request,
                         const std::vector<fs::path>& protectedFiles, std::size_t reach) {
    const std::string stem = fs::path(request.outputStem).filename().string();
    const std::string extension = request.input.path.extension().string();
    for (const fs::path& file : protectedFiles) {
        const std::string name = file.filename().string();
        if (name.size() <= stem.size() + extension.size() || !name.starts_with(stem) ||
            !name.ends_with(extension)) {
            continue;
        }
        const std::string digits =
            name.substr(stem.size(), name.size() - stem.size() - extension.size());
        if (digits.size() > 9 || digits[0] == '0' ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::size_t n = std::stoul(digits);
        if (n <= reach)
            checkPieceName(pieceName(request, n), protectedFiles);
    }
}

// ---------------------------------------------------------------- the cut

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
        if (m_step <= static_cast<std::int64_t>(m_times.size()))
            return m_times[static_cast<std::size_t>(m_step - 1)];
        return std::nullopt;
    }

    void pass() { ++m_step; }

    /// How many planned cuts are behind.
    std::size_t passed() const { return static_cast<std::size_t>(m_step - 1); }

    /// How many pieces a recording `duration` long (AV_TIME_BASE units) gives, when
    /// that does not hang on the last packets: none when a planned cut lies within a
    /// second of the end, of the start or of another cut (there a piece of padding
    /// alone, or of no sound, joins its neighbour), or the count passes `most`.
    std::optional<std::size_t> piecesFor(std::int64_t duration, std::size_t most) const {
        constexpr std::int64_t kMargin = 100;
        const std::int64_t end = av_rescale_q(duration, AV_TIME_BASE_Q, kHundredths);
        std::size_t pieces = 1;
        std::int64_t previous = 0;
        CutTimes walk = *this;
        for (auto cut = walk.next(); cut && *cut < end + kMargin; cut = walk.next()) {
            if (*cut - previous < kMargin || *cut > end - kMargin || pieces == most)
                return std::nullopt;
            previous = *cut;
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

std::string trackText(std::size_t n, std::size_t total) {
    return std::to_string(n) + "/" + std::to_string(total);
}

struct FinishedPiece {
    fs::path path;
    std::int64_t start = 0;  // its first packet's time from the recording's first (ticks)
    ExactTime skip;          // what its decoder skips from there
};

// The progress shown over the passes of a cut: each pass's share of the file read maps
// into its own part of the whole, and the host is asked whether to go on at every
// thousandth of a pass, even when the share shown cannot move (a pass run again).
class Progress {
public:
    explicit Progress(const ProgressCallback& callback) : m_callback(callback) {}

    /// The next pass shows from `from` to `to`.
    void startPass(double from, double to) {
        m_from = std::max(from, m_shown);
        m_to = std::max(to, m_from);
        m_asked = 0;
    }

    /// `fraction` of the pass is done; false when the host says stop.
    bool at(double fraction) {
        if (!m_callback || fraction < m_asked + 0.001)
            return true;
        m_asked = fraction;
        m_shown = std::max(m_shown, m_from + (m_to - m_from) * std::min(fraction, 1.0));
        return m_callback(m_shown);
    }

    bool done() {
        m_shown = 1.0;
        return !m_callback || m_callback(1.0);
    }

private:
    const ProgressCallback& m_callback;
    double m_from = 0;
    double m_to = 1;
    double m_asked = 0;
    double m_shown = 0;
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
class RecordingCutter {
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
            pieces.push_back({piece.path, exactTime(piece.start, m_stream->time_base) + piece.skip -
                                              m_recordingSkip});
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
          m_recordingSkip(decoderSkip(request.input)) {
        m_source.form().lameHeader = m_recordingSkip.ticks > 0;
        const AVCodecParameters* codec = m_stream->codecpar;
        if (isPcm(codec->codec_id) && codec->block_align > 0 && codec->sample_rate > 0)
            m_pcmBlock = codec->block_align;
        const AVRational base = m_stream->time_base;
        m_skipTicks = av_rescale_rnd(m_recordingSkip.ticks, base.den,
                                     m_recordingSkip.perSecond * base.num, AV_ROUND_UP);
        m_size = std::max<std::int64_t>(avio_size(m_source.input()->pb), 0);
    }

    bool counting() const { return m_folder == nullptr; }

    void walk() {
        Packet packet;
        for (;;) {
            packet.unref();
            const int read = m_source.input().readFrame(packet.get());
            if (read == AVERROR_EOF)
                break;
            check(read, FailureKind::ReadAudio, m_request.input.path);
            if (packet->stream_index != m_source.audioIndex())
                continue;
            // The packet's place in the file, before writing it moves the packet on.
            const std::int64_t position = packet->pos;
            take(*packet.get());
            report(position);
        }
        // A last piece that would play nothing past its decoder's skip (only the
        // encoder's padding at the end) stays with the piece before.
        writeHeldBack();
        if (!m_open)
            fail(FailureKind::ReadAudio, m_request.input.path, "no audio packets");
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
        if (m_pcmBlock > 0) {
            takePcm(packet, fromFirst);
            return;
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
            const std::int64_t cutSample = av_rescale_rnd(*next, rate, 100, AV_ROUND_UP);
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

    void openPiece(std::int64_t start) {
        const std::size_t n = ++m_begun;
        const fs::path name = pieceName(m_request, n);
        if (n > kMostPieces)
            throw JobFailure({.kind = FailureKind::TooManyFiles, .path = name.string()});
        m_open = true;
        m_pieceStart = start;
        m_pieceHasSound = false;
        if (counting())
            return;
        if (n > m_total)
            throw WrongCount{false, n};
        checkPieceName(name, m_protected);
        // The piece from the k-th planned cut takes the tags planned for it.
        const std::size_t planned = m_plan.passed();
        const PieceTags tags =
            planned < m_request.tags.size() ? m_request.tags[planned] : PieceTags{};
        m_piece =
            std::make_unique<PieceWriter>(m_source, *m_folder, name, trackText(n, m_total), tags);
    }

    void closePiece() {
        m_open = false;
        if (counting())
            return;
        const ExactTime skip = pieceSkip(m_piece->finish(), m_recordingSkip);
        m_piece->commit();
        m_piece.reset();
        m_written.push_back({pieceName(m_request, m_written.size() + 1), m_pieceStart, skip});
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
};

}  // namespace

std::vector<AudioPiece> cutRecording(const AudioCutRequest& request,
                                     const ProgressCallback& progress) {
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
