#include "audio/ffmpeg_objects.h"

#include <array>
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

OutputFile::OutputFile(const std::filesystem::path& path, const char* formatName) : m_path(path) {
    AVFormatContext* context = nullptr;
    check(avformat_alloc_output_context2(&context, nullptr, formatName, urlOf(path).c_str()),
          FailureKind::WriteAudio, path);
    m_context.reset(context);
}

OutputFile::~OutputFile() {
    if (m_context && m_context->pb != nullptr)
        avio_closep(&m_context->pb);
}

void OutputFile::open() {
    if ((m_context->oformat->flags & AVFMT_NOFILE) != 0)
        return;
    check(avio_open(&m_context->pb, urlOf(m_path).c_str(), AVIO_FLAG_WRITE),
          FailureKind::WriteAudio, m_path);
}

void OutputFile::close() {
    if (m_context->pb == nullptr)
        return;
    check(avio_closep(&m_context->pb), FailureKind::WriteAudio, m_path);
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
