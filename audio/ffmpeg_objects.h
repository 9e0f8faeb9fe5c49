// Small owners of FFmpeg's objects, so that every way out of a function frees them,
// and the wording of FFmpeg's error codes as the failure facts carry them.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio_tools.h"
#include "engine/job_failure.h"

namespace tesmoro::audio {

/// FFmpeg's own words for an error code, such as "Invalid data found when processing
/// input"; the number itself when FFmpeg has no words for it.
std::string errorText(int code);

/// Throws JobFailure{kind, path, reason = errorText(code)} when `code` is negative;
/// gives `code` back otherwise, for calls whose positive result means something.
int check(int code, FailureKind kind, const std::filesystem::path& path);

/// Throws JobFailure{kind, path, reason} for a fault FFmpeg gave no code for.
[[noreturn]] void fail(FailureKind kind, const std::filesystem::path& path, std::string reason);

/// Throws JobFailure{OutOfMemory} when an allocation gave null; gives `object` otherwise.
template <typename T>
T* allocated(T* object) {
    if (object == nullptr)
        throw JobFailure({.kind = FailureKind::OutOfMemory});
    return object;
}

/// The name FFmpeg is given for a file: with the "file:" protocol, so that a name such
/// as "a:b.mp3" is not taken for a protocol of its own.
std::string urlOf(const std::filesystem::path& path);

/// A packet's time stamp: its presentation time, or its decoding time when it has none.
inline std::int64_t packetTime(const AVPacket& packet) {
    return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
}

/// The 32-bit little-endian number at `bytes` (as skip-samples side data holds them).
inline std::uint32_t littleEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

/// Reading that no one asks to stop: short pieces just written.
inline const ProgressCallback kNoProgress;

/// A decoded frame's time stamp: its own, or the decoder's best guess when it has none.
inline std::int64_t frameTime(const AVFrame& frame) {
    return frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
}

/// The demuxers a file is read with, by FFmpeg's names: MP3, the MP4 family, Ogg,
/// Matroska and WebM, FLAC, WAV, raw AAC, and FFmpeg's own chapter files. Anything else
/// (a playlist, a concat list, a subtitle) is refused before FFmpeg reads it as such.
inline constexpr const char* kReadFormats =
    "mp3,mov,mp4,m4a,ogg,matroska,webm,flac,wav,aac,ffmetadata";

/// The bytes an open may read past a file's leading ID3v2 tags before it shows its
/// streams: FFmpeg's MP3 probing alone would read a file of zeros to its end. The tags
/// count up to kMostTagBytes, which no cover comes near: a tag header claiming 256 MB
/// before zeros is no licence to read them all.
inline constexpr std::int64_t kOpeningAllowance = 8 * 1024 * 1024;
inline constexpr std::int64_t kMostTagBytes = 64 * 1024 * 1024;

/// The size of the ID3v2 tags that start the file at `fd`, one after another, each with
/// its footer; 0 when it starts with none. Once past kMostTagBytes, some size beyond it.
std::int64_t leadingTagsSize(int fd);

/// How long reading goes between asking the progress callback whether to go on.
inline constexpr std::int64_t kAskEveryMs = 50;

/// A file read through the descriptor the engine opened, its header and stream
/// information read. FFmpeg reads the descriptor at offsets of its own (so that two
/// InputFiles may share one) and opens nothing else: no other file, no protocol.
class MediaInput {
public:
    /// Fails with ReadAudio (the path and FFmpeg's reason, or "no audio found" when the
    /// opening reads kOpeningAllowance bytes past the ID3v2 tags) when the file cannot
    /// be opened or its streams cannot be made out. `progress`, when not empty, is asked
    /// every kAskEveryMs of reading whether to go on (Cancelled when not); it must
    /// outlive this object.
    MediaInput(const OpenedFile& file, const ProgressCallback& progress);
    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    AVFormatContext* get() const { return m_context.get(); }
    AVFormatContext* operator->() const { return m_context.get(); }
    const std::filesystem::path& path() const { return m_path; }

    /// The index of the best audio stream, with every other stream left unread, so that
    /// the packets read are the audio's; fails with ReadAudio when there is none.
    int onlyAudioStream() const;

    /// av_read_frame, after asking the progress callback when it is due; throws
    /// Cancelled on a stop asked for, in the reading too. Gives av_read_frame's code.
    int readFrame(AVPacket* packet) const;

    /// Asks the progress callback whether to go on, when kAskEveryMs have passed since
    /// it was last asked; throws JobFailure Cancelled when it says stop.
    void goOn() const;

    struct Reader;

private:
    /// Throws for what the reader noted during an FFmpeg call (a stop, the allowance
    /// spent), else as check() does with `code`.
    int settle(int code) const;

    struct FreeReading {
        void operator()(AVIOContext* io) const {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    };
    struct Close {
        void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
    };
    // In this order, so that each goes before what it reads through.
    std::filesystem::path m_path;
    std::unique_ptr<Reader> m_reader;
    std::unique_ptr<AVIOContext, FreeReading> m_io;
    std::unique_ptr<AVFormatContext, Close> m_context;
};

/// A file to write, in the format its name (or `formatName`) asks for, through a
/// descriptor the caller opened and keeps open: FFmpeg writes and seeks back through it
/// (to finish an MP3's Xing header, a FLAC STREAMINFO, an MP4 moov, a Matroska index)
/// and opens nothing by name. open() sets up the writing and close() flushes it; the
/// destructor drops it without a word when close() was not reached.
class OutputFile {
public:
    /// Fails with WriteAudio when FFmpeg has no muxer for the name; `name` is what
    /// failures carry.
    OutputFile(int descriptor, const std::filesystem::path& name, const char* formatName = nullptr);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    AVFormatContext* get() const { return m_context.get(); }
    AVFormatContext* operator->() const { return m_context.get(); }
    const std::filesystem::path& path() const { return m_path; }

    /// Prepares the writing (for muxers that write to a file); fails with WriteAudio.
    void open();
    /// Writes out what is buffered; fails with WriteAudio when a write failed, since a
    /// full disk or a size limit often shows only here.
    void close();

private:
    struct Free {
        void operator()(AVFormatContext* context) const { avformat_free_context(context); }
    };
    void dropWriting();

    int m_descriptor;
    std::filesystem::path m_path;
    std::unique_ptr<AVFormatContext, Free> m_context;
};

/// A decoder opened for one stream of an input file.
class Decoder {
public:
    /// Fails with ReadAudio when FFmpeg has no decoder for the stream or cannot open it.
    /// `flags2` are AV_CODEC_FLAG2_* bits for the codec context. `threads` above 1 (0:
    /// as many as FFmpeg sees fit) decode frames ahead on threads of their own.
    Decoder(const MediaInput& input, int streamIndex, int flags2 = 0, int threads = 1);

    AVCodecContext* get() const { return m_context.get(); }
    AVCodecContext* operator->() const { return m_context.get(); }

private:
    struct Free {
        void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
    };
    std::unique_ptr<AVCodecContext, Free> m_context;
};

/// A packet; unref() between uses.
class Packet {
public:
    Packet() : m_packet(allocated(av_packet_alloc())) {}
    AVPacket* get() const { return m_packet.get(); }
    AVPacket* operator->() const { return m_packet.get(); }
    void unref() { av_packet_unref(m_packet.get()); }

private:
    struct Free {
        void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    };
    std::unique_ptr<AVPacket, Free> m_packet;
};

/// A decoded frame; unref() between uses.
class Frame {
public:
    Frame() : m_frame(allocated(av_frame_alloc())) {}
    AVFrame* get() const { return m_frame.get(); }
    AVFrame* operator->() const { return m_frame.get(); }
    void unref() { av_frame_unref(m_frame.get()); }

private:
    struct Free {
        void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    };
    std::unique_ptr<AVFrame, Free> m_frame;
};

}  // namespace tesmoro::audio
