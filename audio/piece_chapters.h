// The recording's chapters carried into a piece: the parts of them that lie within it,
// counted from the piece's start.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <optional>
#include <vector>

namespace tesmoro::audio {

/// A chapter of a piece, in `base` from the piece's start, with the recording's tags
/// for it (its title). The tags belong to the recording, which must outlive it.
struct PieceChapter {
    std::int64_t start = 0;
    std::int64_t end = 0;
    AVRational base = {1, 1};
    const AVDictionary* tags = nullptr;
};

/// The chapters of `recording` that lie within `from` to `to` (in `base`; no `to`: up to
/// the end), counted from `from`: each one that starts there, and the one under way at
/// `from`, which then starts at 0; each ends where it ended or at `to`, whichever comes
/// first.
std::vector<PieceChapter> chaptersWithin(const AVFormatContext& recording, std::int64_t from,
                                         std::optional<std::int64_t> to, AVRational base);

/// Writes `chapters` into Vorbis comments as FFmpeg reads them from FLAC, whose muxer
/// writes no chapters of its own: CHAPTER000=00:01:02.345 and CHAPTER000NAME=title.
void addChapterComments(AVDictionary** tags, const std::vector<PieceChapter>& chapters);

/// Gives `piece` (before its header is written) `chapters` as its own.
void addChapters(AVFormatContext* piece, const std::vector<PieceChapter>& chapters);

}  // namespace tesmoro::audio
