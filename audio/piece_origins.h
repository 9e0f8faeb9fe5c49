// Where each audio piece already made starts playing in the whole recording, for
// `--piece`.
#pragma once

#include <filesystem>
#include <vector>

#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// AudioTools::pieceOrigins: the origin of each piece and how each join was read.
std::vector<PieceOrigin> readPieceOrigins(const std::vector<std::filesystem::path>& pieces);

}  // namespace tesmoro::audio
