// The file extensions both fronts name: the recordings they offer to cut, and the
// files whose chapters a split can cut at. Lower case, without the dot.
#pragma once

#include <array>
#include <string_view>

namespace tesmoro {

/// The recordings the window takes from a drop and its pickers.
inline constexpr std::array<std::string_view, 9> kRecordingExtensions{
    "mp3", "m4a", "m4b", "aac", "ogg", "opus", "flac", "wav", "mka"};

/// The files whose chapters are read. Each stays only while a test reads chapters from
/// a file of its kind (tests/audio/chapter_extensions_test.cpp makes one of each).
inline constexpr std::array<std::string_view, 9> kChapterExtensions{
    "m4b", "m4a", "mp4", "mkv", "mka", "mp3", "ogg", "opus", "flac"};

}  // namespace tesmoro
