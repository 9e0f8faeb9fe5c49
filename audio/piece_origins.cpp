#include "audio/piece_origins.h"

namespace tesmoro::audio {

std::vector<PieceOrigin> readPieceOrigins(const std::vector<std::filesystem::path>& pieces) {
    return std::vector<PieceOrigin>(pieces.size());
}

}  // namespace tesmoro::audio
