// What decoding a piece as a player does tells of its joins: how long it plays, and
// for parts whose encoder's delay and padding are in the sound, where that sound
// begins and ends.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/exact_time.h"
#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// The samples an MP3 encoder puts before the sound (576) and the decoder's own delay
/// (529): a part encoded without a tag that declares them plays them first.
inline constexpr std::int64_t kMp3EncoderDelay = 576 + 529;

struct PlayedSound {
    ExactTime length;  // every sample the decoder puts out, up to a length stated exactly
    int sampleRate = 0;
    std::int64_t samples = 0;    // at sampleRate, when the rate never changed
    std::vector<float> opening;  // the loudness of its first samples, 0 to 1
    std::vector<float> closing;  // the loudness of its last samples
};

/// Decodes `file` whole, as a player does.
PlayedSound readPlayedSound(const OpenedFile& file, const ProgressCallback& progress);

/// How many samples at the end of `before` are the encoder's padding, when the sound
/// that follows opens `next` after kMp3EncoderDelay samples: the sound of `before`
/// ends where it last holds at least half the loudness with which `next` opens. Where
/// the join is silent, the middle of what the quiet end allows (under a frame).
std::int64_t paddingBefore(const PlayedSound& before, const PlayedSound& next);

}  // namespace tesmoro::audio
