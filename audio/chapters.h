// Where the chapters of a recording start, for `--chapters`.
#pragma once

#include <filesystem>
#include <vector>

#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// AudioTools::chapterStarts: the chapters' starts as libavformat reads them, earliest
/// first. Fails with ReadAudio when the file cannot be read.
std::vector<ExactTime> readChapterStarts(const std::filesystem::path& file);

}  // namespace tesmoro::audio
