/*
 * Picks the muxer the pieces are written with, from the input's demuxer and extension, and sorts
 * muxers by how they carry a cover. It also builds an Ogg cover comment as a base64 FLAC picture
 * block. Source wraps an opened input and keeps its only audio stream, the form its pieces take
 * and the attached cover pictures. readAudioPacket hands out audio packets only.
 */
#include "audio/piece_form.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

extern "C" {
#include <libavutil/base64.h>
#include <libavutil/dict.h>
}

namespace tesmoro::audio {

namespace fs = std::filesystem;

namespace {

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The muxer of the input's own container. The extension picks among a family ("book.m4b"
// is written as the iPod kind of MP4), as long as that muxer takes the codec; otherwise
// the demuxer's own names decide ("talk.opus" is written as Ogg).
const AVOutputFormat* chooseMuxer(const AVInputFormat* demuxer, const fs::path& input,
                                  AVCodecID codec) {
    // av_guess_format matches by file name here, so the extension is put after a dummy stem to be
    // looked up alone.
    const std::string probeName = "piece" + input.extension().string();
    const AVOutputFormat* byName = av_guess_format(nullptr, probeName.c_str(), nullptr);
    std::vector<std::string> family;
    const std::string_view names = demuxer->name;
    // Splits the demuxer's comma-separated names: "mov,mp4,m4a" gives three entries. The `<=` lets
    // the last name, which has no comma after it, be taken too.
    for (std::size_t start = 0; start <= names.size();) {
        const std::size_t end = std::min(names.find(',', start), names.size());
        family.emplace_back(names.substr(start, end - start));
        start = end + 1;
    }
    // The extension's muxer wins when it belongs to the demuxer's family, or when it answers 1, a
    // certain yes, for the codec.
    if (byName != nullptr &&
        (std::find(family.begin(), family.end(), byName->name) != family.end() ||
         avformat_query_codec(byName, codec, FF_COMPLIANCE_NORMAL) == 1)) {
        return byName;
    }
    for (const std::string& name : family) {
        const AVOutputFormat* muxer = av_guess_format(name.c_str(), nullptr, nullptr);
        // Here `!= 0` also accepts a muxer that cannot tell (a negative answer), so the family
        // fallback is laxer than the test above.
        if (muxer != nullptr && avformat_query_codec(muxer, codec, FF_COMPLIANCE_NORMAL) != 0)
            return muxer;
    }
    // May be null, or a muxer that refuses the codec; the constructor fails on null.
    return byName;
}

// Writes only the low 32 bits, most significant byte first: 3 becomes 00 00 00 03.
void appendBigEndian(std::string& bytes, std::size_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

bool isOgg(const AVOutputFormat* muxer) {
    return isOneOf(muxer->name, {"ogg", "oga", "opus", "spx"});
}

bool takesPictureStreams(const AVOutputFormat* muxer) {
    return isOneOf(muxer->name, {"mp3", "ipod", "mp4", "mov", "flac"});
}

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
            // An unknown codec still gets the bare "image/" type rather than an empty one.
            return "image/";
    }
}

std::string pictureComment(const AVStream& picture) {
    const AVCodecParameters& codec = *picture.codecpar;
    const char* mime = pictureMime(picture);
    const AVDictionaryEntry* title = av_dict_get(picture.metadata, "title", nullptr, 0);
    const std::string description = title != nullptr ? title->value : "";
    const AVPacket& image = picture.attached_pic;
    std::string block;
    // The FLAC picture block opens with its picture type, 3 marking a front cover.
    appendBigEndian(block, 3);  // the front cover
    appendBigEndian(block, std::string_view(mime).size());
    block += mime;
    appendBigEndian(block, description.size());
    block += description;
    // Negative or unset dimensions are written as 0.
    appendBigEndian(block, static_cast<std::size_t>(std::max(codec.width, 0)));
    appendBigEndian(block, static_cast<std::size_t>(std::max(codec.height, 0)));
    appendBigEndian(block, 0);  // colour depth and palette size: not known, allowed
    appendBigEndian(block, 0);
    appendBigEndian(block, static_cast<std::size_t>(image.size));
    block.append(reinterpret_cast<const char*>(image.data), static_cast<std::size_t>(image.size));
    // AV_BASE64_SIZE counts the terminating NUL; the resize below cuts the text at it.
    std::string text(static_cast<std::size_t>(AV_BASE64_SIZE(block.size())), '\0');
    av_base64_encode(text.data(), static_cast<int>(text.size()),
                     reinterpret_cast<const std::uint8_t*>(block.data()),
                     static_cast<int>(block.size()));
    text.resize(text.find('\0'));
    return text;
}

Source::Source(const OpenedFile& file, const PieceForm* form) : m_input(file, kNoProgress) {
    const fs::path& path = file.path;
    // The pictures also come as the first packets read; they are written from the
    // streams instead.
    m_audio = m_input.onlyAudioStream();
    // A piece read back takes the recording's form, so its muxer is not chosen again from the
    // piece.
    if (form != nullptr) {
        m_form = *form;
    } else {
        m_form.muxer = chooseMuxer(m_input->iformat, path, audio()->codecpar->codec_id);
        if (m_form.muxer == nullptr)
            fail(FailureKind::WriteAudio, path, errorText(AVERROR_MUXER_NOT_FOUND));
    }
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        const AVStream* stream = m_input->streams[i];
        // Only attached-picture streams that actually carry image bytes count as covers.
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0 &&
            stream->attached_pic.size > 0) {
            m_pictures.push_back(stream);
        }
    }
}

bool Source::readAudioPacket(Packet& packet) const {
    for (;;) {
        // Each read starts from an emptied packet, and a packet of any other stream (a cover) is
        // dropped before the loop reads on.
        packet.unref();
        const int read = m_input.readFrame(packet.get());
        if (read == AVERROR_EOF)
            return false;
        // Any error other than the end fails as ReadAudio, naming the input.
        check(read, FailureKind::ReadAudio, m_input.path());
        if (packet->stream_index == m_audio)
            return true;
    }
}

}  // namespace tesmoro::audio
