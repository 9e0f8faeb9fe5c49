// Where each audio piece already made starts playing in the whole recording, for
// `--piece`.
#pragma once

#include <filesystem>
#include <vector>

#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// AudioTools::pieceOrigins: the origin of each piece and how each join was read.
/// `reading` is set to the path of each piece as its reading starts, so that a fault
/// without a path (a time beyond 64 bits) can name the piece it came from.
std::vector<PieceOrigin> readPieceOrigins(const std::vector<OpenedFile>& pieces,
                                          const ProgressCallback& progress,
                                          std::filesystem::path& reading);

}  // namespace tesmoro::audio
