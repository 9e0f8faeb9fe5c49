// What the audio module reads of MPEG Layer III frames itself, where FFmpeg does not
// tell it: a frame's size, and whether a frame takes data from the frames before it.
#pragma once

extern "C" {
#include <libavcodec/packet.h>
}

#include <cstddef>
#include <cstdint>

namespace tesmoro::audio {

/// An MP3 frame whose side information starts with main_data_begin > 0 takes part of
/// its data from the frames before it (the bit reservoir). An encoder never does so in
/// its first frame, so a piece that starts that way was cut out of a longer stream.
bool refersToEarlierFrames(const AVPacket& packet);

/// The size of the Layer III frame whose header starts at `bytes`, or 0 when these four
/// bytes are no such header.
std::size_t layer3FrameSize(const std::uint8_t* bytes);

}  // namespace tesmoro::audio
