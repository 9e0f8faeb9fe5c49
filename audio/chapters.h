// Where the chapters of a recording start, for `--chapters`.
#pragma once

#include <filesystem>
#include <vector>

#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// AudioTools::chapterStarts: the chapters' starts as libavformat reads them, earliest
/// first. Fails with ReadAudio when the file cannot be read, Cancelled when `progress`
/// says stop; a time beyond 64 bits throws std::overflow_error.
std::vector<ExactTime> readChapterStarts(const OpenedFile& file, const ProgressCallback& progress);

}  // namespace tesmoro::audio
