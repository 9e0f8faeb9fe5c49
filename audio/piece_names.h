// The pieces' names, and the checks that a piece replaces nothing but a piece.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// The most pieces a cut writes, as for the lyrics.
inline constexpr std::size_t kMostPieces = 32767;

/// Piece n's track number, as tags hold it: "n/N".
inline std::string trackText(std::size_t n, std::size_t total) {
    return std::to_string(n) + "/" + std::to_string(total);
}

/// Piece n's name: the request's stem, n, and the recording's own extension.
std::filesystem::path pieceName(const AudioCutRequest& request, std::size_t n);

/// A piece's name must not be a protected file, under any name (a hard link, a symbolic
/// link to it), nor anything but a regular file: a piece replaces only a piece. Throws
/// JobFailure (OutputIsInput, SpecialFile).
void checkPieceName(const std::filesystem::path& name,
                    const std::vector<std::filesystem::path>& protectedFiles);

/// A protected file named like a piece the cut may reach ("talk3.mp3" among "talk"
/// pieces, up to piece `reach`) fails the cut before any piece is written.
void checkProtectedNames(const AudioCutRequest& request,
                         const std::vector<std::filesystem::path>& protectedFiles,
                         std::size_t reach);

}  // namespace tesmoro::audio
