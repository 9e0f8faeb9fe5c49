#include "audio/piece_writer.h"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/dict.h>
}

#include "audio/gapless_trim.h"
#include "audio/piece_tags.h"

namespace tesmoro::audio {

namespace fs = std::filesystem;

namespace {

// FFmpeg's MP3 muxer takes the encoder delay for its LAME header from the first
// packet that tells one, and in a piece that does not start the recording (delay 0
// so far) it reads the padding packet at the end as a delay of -529, which readers
// take as 4096 samples to skip. A skip of 529 on such a packet reads as delay 0.
void keepDelayOfFirstPacket(AVPacket& packet) {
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

}  // namespace

PieceWriter::PieceWriter(const Source& source, const AVCodecContext* encoder, OutputFolder& folder,
                         fs::path final, const std::string& track, const PieceTags& tags,
                         const std::vector<PieceChapter>& chapters, std::int64_t startSkip)
    : m_final(std::move(final)),
      m_file(folder, m_final),
      m_output(m_file.descriptor(), m_final, source.form().muxer->name) {
    AVFormatContext* context = m_output.get();
    const AVOutputFormat* muxer = source.form().muxer;
    m_mp3 = std::string_view(muxer->name) == "mp3";

    m_audio = encoder != nullptr ? addEncodedStream(*encoder, *source.audio())
                                 : addStream(*source.audio());
    if (startSkip >= 0 && m_audio->codecpar->codec_id == AV_CODEC_ID_OPUS)
        setOpusPreSkip(*m_audio->codecpar, startSkip);
    addChapters(context, chapters);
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
    if (std::string_view(muxer->name) == "flac" && !chapters.empty()) {
        // A chapter's NAME comment counts only after its time. The muxer replaces the
        // recording's encoder tag with its own, and a replaced tag's place goes to the
        // last one: with the tag gone first, the muxer's comes last.
        av_dict_set(&context->metadata, "encoder", nullptr, 0);
        addChapterComments(&context->metadata, chapters);
    }

    m_output.open();
    AVDictionary* options = nullptr;
    constexpr std::int64_t kDecoderDelay = 529;
    if (m_mp3 && !source.form().lameHeader && startSkip < kDecoderDelay)
        av_dict_set(&options, "write_xing", "0", 0);
    const int started = avformat_write_header(context, &options);
    av_dict_free(&options);
    check(started, FailureKind::WriteAudio, m_final);
    for (const auto& [stream, picture] : pictures)
        writePicture(stream, *picture);
}

void PieceWriter::write(AVPacket& packet, std::int64_t shift, AVRational base) {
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

OpenedFile PieceWriter::finish() {
    check(av_write_trailer(m_output.get()), FailureKind::WriteAudio, m_final);
    checkFile();
    m_output.close();
    m_file.sync();
    return {m_file.descriptor(), m_final};
}

AVStream* PieceWriter::addStream(const AVStream& from) {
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

AVStream* PieceWriter::addEncodedStream(const AVCodecContext& encoder, const AVStream& from) {
    AVStream* stream = allocated(avformat_new_stream(m_output.get(), nullptr));
    check(avcodec_parameters_from_context(stream->codecpar, &encoder), FailureKind::WriteAudio,
          m_final);
    stream->time_base = encoder.time_base;
    stream->disposition = from.disposition;
    copyRecordingTags(&stream->metadata, from.metadata);
    return stream;
}

// The picture as an attached file: its bytes, its name and its type, which the
// muxer needs, as the recording's attachment had them.
void PieceWriter::addAttachment(const AVStream& picture) {
    AVStream* stream = allocated(avformat_new_stream(m_output.get(), nullptr));
    AVCodecParameters& codec = *stream->codecpar;
    codec.codec_type = AVMEDIA_TYPE_ATTACHMENT;
    codec.codec_id = picture.codecpar->codec_id;
    const AVPacket& image = picture.attached_pic;
    codec.extradata = static_cast<std::uint8_t*>(
        allocated(av_mallocz(static_cast<std::size_t>(image.size) + AV_INPUT_BUFFER_PADDING_SIZE)));
    std::memcpy(codec.extradata, image.data, static_cast<std::size_t>(image.size));
    codec.extradata_size = image.size;
    copyRecordingTags(&stream->metadata, picture.metadata);
    if (av_dict_get(stream->metadata, "filename", nullptr, 0) == nullptr)
        av_dict_set(&stream->metadata, "filename", "cover", 0);
    if (av_dict_get(stream->metadata, "mimetype", nullptr, 0) == nullptr)
        av_dict_set(&stream->metadata, "mimetype", pictureMime(picture), 0);
}

void PieceWriter::writePicture(AVStream* stream, const AVPacket& picture) {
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
void PieceWriter::checkFile() {
    const AVIOContext* file = m_output.get()->pb;
    if (file != nullptr && file->error < 0)
        check(file->error, FailureKind::WriteAudio, m_final);
}

}  // namespace tesmoro::audio
