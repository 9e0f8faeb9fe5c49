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

/// A decoded frame's time stamp: its own, or the decoder's best guess when it has none.
inline std::int64_t frameTime(const AVFrame& frame) {
    return frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
}

/// A file opened for reading, its header and stream information read.
class InputFile {
public:
    /// Fails with ReadAudio (the path and FFmpeg's reason) when the file cannot be
    /// opened or its streams cannot be made out.
    explicit InputFile(const std::filesystem::path& path);

    AVFormatContext* get() const { return m_context.get(); }
    AVFormatContext* operator->() const { return m_context.get(); }
    const std::filesystem::path& path() const { return m_path; }

    /// The index of the best audio stream, with every other stream left unread, so that
    /// the packets read are the audio's; fails with ReadAudio when there is none.
    int onlyAudioStream() const;

private:
    struct Close {
        void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
    };
    std::filesystem::path m_path;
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
    /// `flags2` are AV_CODEC_FLAG2_* bits for the codec context.
    Decoder(const InputFile& input, int streamIndex, int flags2 = 0);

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
