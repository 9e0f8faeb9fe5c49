// Cutting a recording into pieces, packet for packet, for `--audio`.
#pragma once

#include <vector>

#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// AudioTools::cutAudio: copies request.input into its pieces and says where each
/// piece starts playing in the whole recording.
std::vector<AudioPiece> cutRecording(const AudioCutRequest& request,
                                     const ProgressCallback& progress);

}  // namespace tesmoro::audio
