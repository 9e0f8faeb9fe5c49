// The pieces' form: the recording's own container chosen for them, and what a recording
// (or a piece read back) offers to copy: its audio stream and its cover pictures.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>
#include <vector>

#include "audio/ffmpeg_objects.h"
#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// Ogg keeps its comments, and a cover as a comment, with the stream; the other
/// containers keep tags with the file and a cover as a picture stream.
bool isOgg(const AVOutputFormat* muxer);
bool takesPictureStreams(const AVOutputFormat* muxer);

/// Matroska keeps a cover as an attached file. FFmpeg reads an attached picture as a
/// picture stream, but its Matroska muxer would write such a stream as a video track;
/// it writes attachments from attachment streams only.
bool takesAttachments(const AVOutputFormat* muxer);

/// The picture's MIME type by its codec ("image/" when not known).
const char* pictureMime(const AVStream& picture);

/// A cover picture as Ogg carries it: a FLAC picture block, in base64, in the comment
/// METADATA_BLOCK_PICTURE. FFmpeg reads such a comment as a picture stream, but its Ogg
/// muxer writes no picture streams.
std::string pictureComment(const AVStream& picture);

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
    Source(const OpenedFile& file, const PieceForm* form);

    const MediaInput& input() const { return m_input; }
    /// The next packet of the audio stream into `packet`; false at the end.
    bool readAudioPacket(Packet& packet) const;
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

}  // namespace tesmoro::audio
