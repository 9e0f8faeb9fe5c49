#include "audio/audio_cutter.h"

#include "engine/job_failure.h"

namespace tesmoro::audio {

std::vector<AudioPiece> cutRecording(const AudioCutRequest& request, const ProgressCallback&) {
    throw JobFailure({.kind = FailureKind::WriteAudio,
                      .path = request.input.string(),
                      .reason = "not built yet"});
}

}  // namespace tesmoro::audio
