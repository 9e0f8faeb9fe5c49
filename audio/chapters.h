// The chapters of a recording, for `--chapters`: where each starts, and its title.
#pragma once

#include <filesystem>
#include <vector>

#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// AudioTools::chapters: the chapters as libavformat reads them, earliest first, each
/// with its "title". Fails with ReadAudio when the file cannot be read, Cancelled when
/// `progress` says stop; a time beyond 64 bits throws std::overflow_error.
std::vector<Chapter> readChapters(const OpenedFile& file, const ProgressCallback& progress);

}  // namespace tesmoro::audio
