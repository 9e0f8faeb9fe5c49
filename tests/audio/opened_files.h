// The audio module's calls on files named by path, each opened first as the split job
// opens it (engine/input_file.h) and closed again after the call: the module reads
// only descriptors it is given.
#pragma once

#include <filesystem>
#include <vector>

#include "engine/audio_tools.h"

namespace tesmoro::testing {

/// AudioTools::pieceOrigins on `pieces`. A piece that cannot be opened, or is no
/// regular file, fails as the job's open fails (OpenInput, InputNotAFile).
std::vector<PieceOrigin> pieceOrigins(const std::vector<std::filesystem::path>& pieces,
                                      const ProgressCallback& progress = nullptr);

/// AudioTools::chapters on `file`, opened as pieceOrigins() opens a piece.
std::vector<Chapter> chapters(const std::filesystem::path& file,
                              const ProgressCallback& progress = nullptr);

/// The starts of chapters().
std::vector<ExactTime> chapterStarts(const std::filesystem::path& file,
                                     const ProgressCallback& progress = nullptr);

/// AudioTools::cutAudio on the recording at `request.input.path`, opened as
/// pieceOrigins() opens a piece; `request.input.fd` is set to its descriptor.
std::vector<AudioPiece> cutAudio(AudioCutRequest request,
                                 const ProgressCallback& progress = nullptr);

}  // namespace tesmoro::testing
