// What a user chose, in either front, as plain texts and flags; and the one function
// that turns it into the split job's request, so that the window and the command line
// make the same request of the same choices.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/split_job.h"

namespace tesmoro {

struct SplitChoices {
    SplitSettings settings = {};  // the six texts, as typed or derived
    CutSource cutSource = CutSource::Length;
    std::string cutTimes = {};                 // Times: the list as typed ("29:41.7,1:00:13")
    std::string cueSheet = {};                 // CueSheet: its path, read by the job
    std::vector<std::string> audioParts = {};  // AudioParts: in playing order
    std::string chaptersFile = {};             // Chapters
    bool cutAudio = false;                     // cut the recording `audioInput` too
    std::string audioInput = {};
    PlayerChoices player = {};
    std::vector<std::string> otherInputs = {};  // the run's other INPUTs, never replaced
};

/// A request, or why the choices make none.
struct RequestOrRefusal {
    SplitRequest request = {};
    std::optional<Refusal> refusal = {};  // set: `request` is not to be run
};

/// The request of `choices`: the source chosen with only its own file or list, the
/// recording when cutting it is chosen, the player choices and the other INPUTs. The
/// job reads every file. Refuses a list of times that does not read (kBadCutTimes, with
/// the reader's words), cutting a recording that is not named (kNoAudioFile), and what
/// checkCombination() refuses. The names and the length are left to the job's checks.
RequestOrRefusal buildSplitRequest(const SplitChoices& choices);

/// Two INPUTs of one run whose pieces would take the same names.
struct OutputClash {
    std::size_t first = 0;   // index of the earlier INPUT
    std::size_t second = 0;  // index of the later
    std::string path;        // a file both would write (UTF-8), such as "out/song1.lrc"
};

/// The first two of `runs` (the settings of each INPUT, in order) that write into the
/// same folder (the same folder by identity where it exists, by its path otherwise)
/// under names that meet: the same prefix, or one prefix the other followed by digits
/// that do not start with 0 ("song" and "song1" both write "song11.lrc"). Runs with an
/// empty folder or prefix are left to the job's checks.
std::optional<OutputClash> findOutputClash(const std::vector<SplitSettings>& runs);

}  // namespace tesmoro
