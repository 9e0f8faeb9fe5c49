// Cutting a recording into pieces packet for packet: each piece keeps the recording's
// container, codec, tags and cover, and says where it really starts playing.
#pragma once

#include <vector>

#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// Copies `request.input` into pieces named outputStem + n + the input's extension,
/// cutting each as its format allows (audio/gapless_trim.h: on the planned sample, or
/// on a packet boundary at or after it), and returns each piece with its planned start,
/// how it was cut, and the time, in the whole recording, of its first played sample. Each piece is
/// written through one file of its own (audio/piece_file.h) and renamed into place when
/// complete, numbered n/N with N known before the first is written. Throws
/// JobFailure: ReadAudio or WriteAudio (path and FFmpeg's reason), OutputIsInput or
/// SpecialFile before a protected or special name is written, Cancelled when
/// `progress` says stop (finished pieces stay).
std::vector<AudioPiece> cutRecording(const AudioCutRequest& request,
                                     const ProgressCallback& progress);

}  // namespace tesmoro::audio
