// One audio piece being written: the recording's stream, tags and covers, then packets.
#pragma once

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "audio/ffmpeg_objects.h"
#include "audio/piece_chapters.h"
#include "audio/piece_file.h"
#include "audio/piece_form.h"
#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// Writes one piece through its own file's descriptor (audio/piece_file.h); only
/// commit() puts it under its final name. Destroyed uncommitted (a failure, a stop), it
/// leaves nothing behind. Failures name the piece by its final name.
class PieceWriter {
public:
    /// `startSkip`, when not negative, is what the piece's decoder drops at its start
    /// (audio/gapless_trim.h): Opus's pre-skip is written in its header, and an MP3
    /// piece that drops at least the decoder's own delay gets a LAME tag.
    PieceWriter(const Source& source, OutputFolder& folder, std::filesystem::path final,
                const std::string& track, const PieceTags& tags,
                const std::vector<PieceChapter>& chapters = {}, std::int64_t startSkip = -1)
        : PieceWriter(source, nullptr, folder, std::move(final), track, tags, chapters, startSkip) {
    }

    /// Writes the stream that `encoder` (opened) makes in place of the recording's own,
    /// with the recording's tags and covers all the same.
    PieceWriter(const Source& source, const AVCodecContext& encoder, OutputFolder& folder,
                std::filesystem::path final, const std::string& track, const PieceTags& tags,
                const std::vector<PieceChapter>& chapters = {})
        : PieceWriter(source, &encoder, folder, std::move(final), track, tags, chapters, -1) {}

    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    /// Writes an audio packet whose times are `shift` later in `base` than in the piece.
    void write(AVPacket& packet, std::int64_t shift, AVRational base);

    /// Completes the file and gives it to read back: through its own descriptor, read
    /// at offsets of its own, never by a name.
    OpenedFile finish();

    /// Puts the finished file under its final name, replacing what was there.
    void commit() { m_file.publish(); }

private:
    PieceWriter(const Source& source, const AVCodecContext* encoder, OutputFolder& folder,
                std::filesystem::path final, const std::string& track, const PieceTags& tags,
                const std::vector<PieceChapter>& chapters, std::int64_t startSkip);
    AVStream* addStream(const AVStream& from);
    AVStream* addEncodedStream(const AVCodecContext& encoder, const AVStream& from);
    void addAttachment(const AVStream& picture);
    void writePicture(AVStream* stream, const AVPacket& picture);
    void checkFile();

    std::filesystem::path m_final;
    PieceFile m_file;
    OutputFile m_output;
    AVStream* m_audio = nullptr;
    bool m_mp3 = false;
    std::size_t m_packets = 0;
};

}  // namespace tesmoro::audio
