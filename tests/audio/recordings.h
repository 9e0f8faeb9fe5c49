// Short recordings for the audio tests, made on the spot: a WAV file of tone bursts
// after silence (their onsets known to the sample), encoded and cut with the ffmpeg
// and mp3splt programs; and the decoding of a file by ffmpeg, to find where its bursts
// sound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio_tools.h"

namespace tesmoro::testing {

/// The ffmpeg, ffprobe and mp3splt programs; empty paths where they were not found.
std::filesystem::path ffmpegProgram();
std::filesystem::path mp3spltProgram();

/// A recording of silence and short 1 kHz tone bursts at half of full scale.
struct BurstPlan {
    int sampleRate = 44100;
    int channels = 1;
    std::int64_t length = 0;           // samples
    std::vector<std::int64_t> onsets;  // samples, rising
};

/// Bursts of 0.12 s at irregular steps (0.55 s to 0.69 s apart) over `seconds`, so
/// that no two gaps between neighbours are alike.
BurstPlan burstPlan(double seconds, int sampleRate = 44100, int channels = 1);

/// Writes the plan as 16-bit PCM WAV.
void writeWav(const std::filesystem::path& file, const BurstPlan& plan);

/// Runs ffmpeg with `args` after "-v error -nostdin -y"; fails the test (and gives
/// false) when it exits with anything but 0.
bool runFfmpeg(const std::vector<std::string>& args);

/// Runs mp3splt with `args`; false (and a failed test) when it fails.
bool runMp3splt(const std::vector<std::string>& args);

/// What ffmpeg plays from `file` alone, as mono 16-bit samples at its own rate.
std::vector<std::int16_t> decodeWithFfmpeg(const std::filesystem::path& file);

/// Where bursts start in `samples`: the first sample above a quarter of the bursts'
/// height after at least 20 ms below it.
std::vector<std::int64_t> findOnsets(const std::vector<std::int16_t>& samples, int sampleRate);

/// The regular files of `folder` whose names end in `extension`, in name order.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder,
                                           const std::string& extension);

/// `time` in seconds, for comparing with a tolerance.
inline double seconds(ExactTime time) {
    return static_cast<double>(time.ticks) / static_cast<double>(time.perSecond);
}

}  // namespace tesmoro::testing
