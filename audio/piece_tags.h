// The tags of an audio piece: those of the recording it was cut from, less those that
// would be wrong for a piece, and the piece's own: its number n/N and the tags of what
// planned it (a CUE sheet's track, a chapter).
#pragma once

#include <string>

extern "C" {
#include <libavutil/dict.h>
}

#include "engine/audio_tools.h"

namespace tesmoro::audio {

/// Copies `from` into `to`, all but what describes the whole recording: its length, its
/// gapless trimming, its number of tracks (TRACKTOTAL, TOTALTRACKS; the piece's own
/// number says n/N), and Ogg's cover comment, which is written anew from the cover.
void copyRecordingTags(AVDictionary** to, const AVDictionary* from);

/// Sets the piece's own tags in `file` (the container's tags), replacing the
/// recording's of the same kind: "track" as `track` ("3/10"), and the texts of `planned`
/// that are not empty. `stream` (the audio stream's tags) gets each of them too where
/// `streamTags` says the container keeps its tags with the stream (Ogg), or where it
/// already holds one of that kind from the recording.
void setPieceTags(AVDictionary** file, AVDictionary** stream, bool streamTags,
                  const std::string& track, const PieceTags& planned);

}  // namespace tesmoro::audio
