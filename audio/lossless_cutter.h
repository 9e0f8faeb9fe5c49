// Cutting a FLAC recording on the very sample of each planned cut: the recording is
// decoded and each piece encoded anew, so that every piece holds exactly the recording's
// samples from its cut to the next and a STREAMINFO of its own (its length, its MD5).
#pragma once

#include <vector>

#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// Whether `recording`'s audio is cut by decoding and encoding anew (FLAC).
bool cutsOnTheSample(const OpenedFile& recording);

/// cutRecording (audio/audio_cutter.h) for such a recording. A planned cut of h
/// hundredths falls on sample h x rate / 100, rounded half up; each piece plays from its
/// cut's sample. The same names, tags, covers, numbering and failures as cutRecording.
std::vector<AudioPiece> cutOnTheSample(const AudioCutRequest& request,
                                       const ProgressCallback& progress);

}  // namespace tesmoro::audio
