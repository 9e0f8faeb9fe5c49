#include "audio/ffmpeg_objects.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <exception>
#include <utility>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/mem.h>
}

namespace tesmoro::audio {

std::string errorText(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    if (av_strerror(code, text.data(), text.size()) < 0)
        return "error " + std::to_string(code);
    return text.data();
}

int check(int code, FailureKind kind, const std::filesystem::path& path) {
    if (code == AVERROR(ENOMEM))
        throw JobFailure({.kind = FailureKind::OutOfMemory});
    if (code < 0)
        fail(kind, path, errorText(code));
    return code;
}

void fail(FailureKind kind, const std::filesystem::path& path, std::string reason) {
    throw JobFailure({.kind = kind, .path = path.string(), .reason = std::move(reason)});
}

std::string urlOf(const std::filesystem::path& path) {
    return "file:" + path.string();
}

// What FFmpeg's reading of one file goes through: the engine's descriptor, read at
// this reader's own offset, and what happened in a call that FFmpeg cannot be told
// except by an error code.
struct MediaInput::Reader {
    int fd = -1;
    std::int64_t position = 0;
    std::int64_t allowance = -1;  // bytes the open may still read; -1: no limit
    bool allowanceSpent = false;
    const ProgressCallback* progress = nullptr;
    std::chrono::steady_clock::time_point asked{};  // long ago: the first call asks
    bool stopAsked = false;
    std::exception_ptr thrown;  // by the progress callback

    // False when reading is to stop (the callback said so, or threw).
    bool goOn() noexcept {
        if (progress == nullptr || !*progress)
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - asked < std::chrono::milliseconds(kAskEveryMs))
            return true;
        asked = now;
        try {
            stopAsked = !(*progress)(0.0);
        } catch (...) {
            thrown = std::current_exception();
        }
        return !stopAsked && !thrown;
    }

    static int read(void* opaque, std::uint8_t* into, int size) {
        Reader& reader = *static_cast<Reader*>(opaque);
        if (!reader.goOn())
            return AVERROR_EXIT;
        if (reader.allowance == 0) {
            reader.allowanceSpent = true;
            return AVERROR_EXIT;
        }
        std::size_t wanted = static_cast<std::size_t>(size);
        if (reader.allowance > 0)
            wanted = std::min(wanted, static_cast<std::size_t>(reader.allowance));
        ssize_t got = 0;
        do {
            got = ::pread(reader.fd, into, wanted, reader.position);
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            return AVERROR(errno);
        if (got == 0)
            return AVERROR_EOF;
        reader.position += got;
        if (reader.allowance > 0)
            reader.allowance -= got;
        return static_cast<int>(got);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        Reader& reader = *static_cast<Reader*>(opaque);
        struct stat status {};
        const auto size = [&]() -> std::int64_t {
            return ::fstat(reader.fd, &status) == 0 ? status.st_size : AVERROR(errno);
        };
        std::int64_t to = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE:
                return size();
            case SEEK_SET:
                to = offset;
                break;
            case SEEK_CUR:
                to = reader.position + offset;
                break;
            case SEEK_END: {
                const std::int64_t end = size();
                if (end < 0)
                    return end;
                to = end + offset;
                break;
            }
            default:
                return AVERROR(EINVAL);
        }
        if (to < 0)
            return AVERROR(EINVAL);
        reader.position = to;
        return to;
    }
};

namespace {

// FFmpeg opens another file or address for some inputs (a playlist's entries, an MP4's
// references to other files): none is ever opened.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

}  // namespace

std::int64_t leadingTagsSize(int fd) {
    constexpr std::size_t kHeader = 10;
    std::int64_t start = 0;
    // Past kMostTagBytes the count no longer matters: a file of a million empty tags
    // is not read header by header.
    while (start <= kMostTagBytes) {
        std::array<std::uint8_t, kHeader> header{};
        ssize_t got = 0;
        do {
            got = ::pread(fd, header.data(), kHeader, start);
        } while (got < 0 && errno == EINTR);
        if (got != static_cast<ssize_t>(kHeader) || header[0] != 'I' || header[1] != 'D' ||
            header[2] != '3') {
            break;
        }
        std::int64_t size = 0;
        for (std::size_t i = 6; i < kHeader; ++i)
            size = (size << 7) | (header[i] & 0x7F);
        const bool footer = (header[5] & 0x10) != 0;
        start += static_cast<std::int64_t>(kHeader) + size +
                 (footer ? static_cast<std::int64_t>(kHeader) : 0);
    }
    return start;
}

MediaInput::MediaInput(const OpenedFile& file, const ProgressCallback& progress)
    : m_path(file.path), m_reader(std::make_unique<Reader>()) {
    m_reader->fd = file.fd;
    m_reader->progress = &progress;
    m_reader->allowance = std::min(leadingTagsSize(file.fd), kMostTagBytes) + kOpeningAllowance;
    constexpr int kBufferSize = 32 * 1024;
    auto* buffer = static_cast<std::uint8_t*>(allocated(av_malloc(kBufferSize)));
    m_io.reset(avio_alloc_context(buffer, kBufferSize, 0, m_reader.get(), &Reader::read, nullptr,
                                  &Reader::seek));
    if (!m_io) {
        av_free(buffer);
        throw JobFailure({.kind = FailureKind::OutOfMemory});
    }
    m_context.reset(allocated(avformat_alloc_context()));
    AVFormatContext* context = m_context.get();
    // The reading is this object's to free, whatever happens to the context.
    context->pb = m_io.get();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = refuseOpen;
    context->format_whitelist = allocated(av_strdup(kReadFormats));
    context->protocol_whitelist = allocated(av_strdup("none"));

    // The kind of file is found among all that FFmpeg knows, the name's extension a
    // hint, and then only those read here are taken: a playlist named "x.mp3" is
    // found to be a playlist, and refused.
    const std::string url = m_path.string();
    const AVInputFormat* format = nullptr;
    settle(av_probe_input_buffer2(m_io.get(), &format, url.c_str(), context, 0, 0));
    if (format == nullptr || av_match_list(format->name, kReadFormats, ',') <= 0)
        fail(FailureKind::ReadAudio, m_path, "no audio stream");
    // On failure FFmpeg frees the context itself, but not the reading it was given.
    AVFormatContext* opening = m_context.release();
    const int opened = avformat_open_input(&opening, url.c_str(), format, nullptr);
    m_context.reset(opening);
    settle(opened);
    settle(avformat_find_stream_info(m_context.get(), nullptr));
    m_reader->allowance = -1;
}

MediaInput::~MediaInput() = default;

int MediaInput::settle(int code) const {
    if (m_reader->thrown)
        std::rethrow_exception(m_reader->thrown);
    if (m_reader->stopAsked)
        throw JobFailure({.kind = FailureKind::Cancelled});
    if (m_reader->allowanceSpent)
        fail(FailureKind::ReadAudio, m_path, "no audio found");
    return check(code, FailureKind::ReadAudio, m_path);
}

void MediaInput::goOn() const {
    if (!m_reader->goOn())
        settle(0);
}

int MediaInput::readFrame(AVPacket* packet) const {
    goOn();
    const int code = av_read_frame(m_context.get(), packet);
    if (m_reader->stopAsked || m_reader->thrown)
        settle(code);
    return code;
}

int MediaInput::onlyAudioStream() const {
    const int index = av_find_best_stream(m_context.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        fail(FailureKind::ReadAudio, m_path, "no audio stream");
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        if (static_cast<int>(i) != index)
            m_context->streams[i]->discard = AVDISCARD_ALL;
    }
    return index;
}

namespace {

// FFmpeg's writing and seeking on a descriptor. A failed write gives FFmpeg the
// system's error, which it keeps in the context's `error`.
int writeAll(void* opaque, std::uint8_t* bytes, int size) {
    const int descriptor = *static_cast<const int*>(opaque);
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(size)) {
        const ssize_t written =
            ::write(descriptor, bytes + done, static_cast<std::size_t>(size) - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return AVERROR(errno);
        done += static_cast<std::size_t>(written);
    }
    return size;
}

std::int64_t seekTo(void* opaque, std::int64_t offset, int whence) {
    const int descriptor = *static_cast<const int*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        struct stat status {};
        if (::fstat(descriptor, &status) != 0)
            return AVERROR(errno);
        return status.st_size;
    }
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return AVERROR(EINVAL);
    const off_t position = ::lseek(descriptor, static_cast<off_t>(offset), whence);
    if (position < 0)
        return AVERROR(errno);
    return position;
}

constexpr int kWriteBuffer = 64 * 1024;

}  // namespace

OutputFile::OutputFile(int descriptor, const std::filesystem::path& name, const char* formatName)
    : m_descriptor(descriptor), m_path(name) {
    AVFormatContext* context = nullptr;
    // The name only chooses the muxer and is kept as the context's url: nothing opens it.
    check(avformat_alloc_output_context2(&context, nullptr, formatName, urlOf(name).c_str()),
          FailureKind::WriteAudio, name);
    m_context.reset(context);
}

OutputFile::~OutputFile() {
    if (m_context)
        dropWriting();
}

void OutputFile::dropWriting() {
    if (m_context->pb == nullptr)
        return;
    av_freep(&m_context->pb->buffer);
    avio_context_free(&m_context->pb);
}

void OutputFile::open() {
    if ((m_context->oformat->flags & AVFMT_NOFILE) != 0)
        return;
    auto* buffer = static_cast<std::uint8_t*>(allocated(av_malloc(kWriteBuffer)));
    m_context->pb =
        avio_alloc_context(buffer, kWriteBuffer, 1, &m_descriptor, nullptr, writeAll, seekTo);
    if (m_context->pb == nullptr) {
        av_free(buffer);
        throw JobFailure({.kind = FailureKind::OutOfMemory});
    }
    // Written out when the buffer is full, not after every packet.
    m_context->flush_packets = 0;
    // Nothing else may be done by name for this file: a muxer that would open a
    // second file (a moov moved to the front reopens the output) fails instead.
    m_context->io_open = [](AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
        return AVERROR(EPERM);
    };
}

void OutputFile::close() {
    if (m_context->pb == nullptr)
        return;
    avio_flush(m_context->pb);
    const int error = m_context->pb->error;
    dropWriting();
    check(error, FailureKind::WriteAudio, m_path);
}

Decoder::Decoder(const MediaInput& input, int streamIndex, int flags2, int threads) {
    const AVStream* stream = input->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr)
        fail(FailureKind::ReadAudio, input.path(),
             std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id));
    m_context.reset(allocated(avcodec_alloc_context3(codec)));
    check(avcodec_parameters_to_context(m_context.get(), stream->codecpar), FailureKind::ReadAudio,
          input.path());
    // The decoder moves a frame's time by the samples it drops only when it knows the
    // packets' time base.
    m_context->pkt_timebase = stream->time_base;
    m_context->flags2 |= flags2;
    m_context->thread_count = threads;
    if (threads != 1)
        m_context->thread_type = FF_THREAD_FRAME;
    check(avcodec_open2(m_context.get(), codec, nullptr), FailureKind::ReadAudio, input.path());
}

}  // namespace tesmoro::audio
