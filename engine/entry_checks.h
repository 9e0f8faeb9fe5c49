// Checks of the files a user names for a split, made where they are typed: that each
// is a regular file, and that an audio file is one the audio module reads as audio.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "engine/job_failure.h"

namespace tesmoro {

/// What keeps `path` (UTF-8) from being read as the job reads its inputs, or nothing
/// when it opens as a regular file. It is opened as the job opens it, so a FIFO or a
/// device is refused at once and never waited on. Gives OpenInput with the system's
/// reason (ENOENT for a file that is not there, or an empty path) or InputNotAFile.
std::optional<FailureFacts> checkInputFile(const std::string& path);

enum class AudioCheck {
    Audio,          // the module reads it as audio
    NotAudio,       // it cannot be opened, or the module does not read it as audio (`facts`)
    ModuleMissing,  // the audio module is not installed: no fault of the file (`facts`)
    TooSlow,        // the bound passed before the module had read it: no verdict
};

struct AudioProbe {
    AudioCheck outcome = AudioCheck::Audio;
    FailureFacts facts = {};
};

/// Whether the audio module reads `path` (UTF-8) as audio, as the job would read a
/// first audio piece: opened with checkInputFile()'s open, then measured by the module,
/// which is asked to stop once `bound` has passed. Safe to call off the window's thread;
/// throws nothing but std::bad_alloc.
AudioProbe probeAudioFile(const std::string& path, std::chrono::milliseconds bound);

}  // namespace tesmoro
