#include "audio/ffmpeg_objects.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <utility>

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

InputFile::InputFile(const std::filesystem::path& path) : m_path(path) {
    AVFormatContext* context = nullptr;
    // On failure FFmpeg frees the context itself.
    check(avformat_open_input(&context, urlOf(path).c_str(), nullptr, nullptr),
          FailureKind::ReadAudio, path);
    m_context.reset(context);
    check(avformat_find_stream_info(context, nullptr), FailureKind::ReadAudio, path);
}

int InputFile::onlyAudioStream() const {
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

Decoder::Decoder(const InputFile& input, int streamIndex, int flags2) {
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
    check(avcodec_open2(m_context.get(), codec, nullptr), FailureKind::ReadAudio, input.path());
}

}  // namespace tesmoro::audio
