#include "engine/split_choices.h"

#include <algorithm>
#include <string_view>

#include "engine/messages.h"

namespace tesmoro {

namespace {

// Where the pieces of `settings` go: the folder and the start of every file name, from
// the folder and prefix joined as the job joins them ("out" and "song" give "." and
// "outsong").
struct PieceStem {
    std::filesystem::path folder;
    std::string name;
};

PieceStem stemOf(const SplitSettings& settings) {
    const std::filesystem::path joined =
        pathFromUtf8(settings.outputFolder + settings.namePrefix + "1");
    std::filesystem::path folder = joined.parent_path();
    std::string name = joined.filename().string();
    name.pop_back();  // the "1" that kept the last part a file name
    return {folder.empty() ? std::filesystem::path(".") : folder, name};
}

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether both stems give a name: "song" and "song" both give "song1", "song" and
// "song1" both "song11". Numbers are written without leading zeros, so "song" and
// "song01" never meet.
bool namesMeet(const std::string& a, const std::string& b) {
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    if (!longer.starts_with(shorter))
        return false;
    const std::string_view digits = std::string_view(longer).substr(shorter.size());
    return allDigits(digits) && !digits.starts_with('0');
}

}  // namespace

RequestOrRefusal buildSplitRequest(const SplitChoices& choices) {
    RequestOrRefusal result;
    SplitRequest& request = result.request;
    request.settings = choices.settings;
    request.cutSource = choices.cutSource;
    request.player = choices.player;
    request.protectedInputs = choices.otherInputs;
    switch (choices.cutSource) {
        case CutSource::Length:
            break;
        case CutSource::Times: {
            CutTimeReading reading = readCutTimes(choices.cutTimes);
            if (!reading.ok()) {
                result.refusal = Refusal{messages::kBadCutTimes, RefusalReason::CutTimesUnread,
                                         std::move(reading.fault)};
                return result;
            }
            request.cutTimes = std::move(reading.times);
            break;
        }
        case CutSource::CueSheet:
            request.cueSheet = choices.cueSheet;
            break;
        case CutSource::AudioParts:
            request.audioParts = choices.audioParts;
            break;
        case CutSource::Chapters:
            request.chaptersFile = choices.chaptersFile;
            break;
    }
    if (choices.cutAudio) {
        if (choices.audioInput.empty()) {
            result.refusal = Refusal{messages::kNoAudioFile, RefusalReason::NoAudioFile};
            return result;
        }
        request.audioInput = choices.audioInput;
    }
    result.refusal = checkCombination(request);
    return result;
}

std::optional<OutputClash> findOutputClash(const std::vector<SplitSettings>& runs) {
    std::vector<PieceStem> stems;
    for (const SplitSettings& run : runs)
        stems.push_back(stemOf(run));
    for (std::size_t second = 1; second < runs.size(); ++second) {
        if (runs[second].outputFolder.empty() || runs[second].namePrefix.empty())
            continue;
        for (std::size_t first = 0; first < second; ++first) {
            if (runs[first].outputFolder.empty() || runs[first].namePrefix.empty())
                continue;
            if (!namesMeet(stems[first].name, stems[second].name) ||
                !sameFile(stems[first].folder, stems[second].folder)) {
                continue;
            }
            // The longer stem's first piece is a name of both: "song11.lrc" of "song1".
            const SplitSettings& longer =
                stems[first].name.size() > stems[second].name.size() ? runs[first] : runs[second];
            return OutputClash{first, second, longer.outputFolder + longer.namePrefix + "1.lrc"};
        }
    }
    return std::nullopt;
}

}  // namespace tesmoro
