#include "engine/split_job.h"

#include <cmath>

#include "engine/characters.h"
#include "engine/entry_order.h"
#include "engine/entry_reload.h"
#include "engine/input_file.h"
#include "engine/messages.h"
#include "engine/numbers.h"
#include "engine/scratch_files.h"
#include "engine/segment_writer.h"
#include "engine/tag_reader.h"
#include "engine/text_file.h"

namespace tesmoro {

namespace {

bool endsInLrc(const std::string& path) {
    // Only the last three characters count, in any letter case: "songlrc" and ".LRC" pass.
    if (path.size() < 3)
        return false;
    const std::string_view last = std::string_view(path).substr(path.size() - 3);
    const char* expected = "lrc";
    for (std::size_t i = 0; i < 3; ++i) {
        const char c =
            last[i] >= 'A' && last[i] <= 'Z' ? static_cast<char>(last[i] - 'A' + 'a') : last[i];
        if (c != expected[i])
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> checkSettings(const SplitSettings& settings) {
    if (settings.inputPath.empty() || !endsInLrc(settings.inputPath)) {
        return messages::kBadInputFile;
    }
    if (settings.namePrefix.empty())
        return messages::kBadPrefix;
    if (settings.outputFolder.empty())
        return messages::kBadOutputFolder;

    const double hours = lenientNumber(settings.hours);
    const double minutes = lenientNumber(settings.minutes);
    const double seconds = lenientNumber(settings.seconds);
    // A length must be finite too: 1e999 reads as infinite, and 1e306 hours overflow
    // once turned into seconds.
    const double total = segmentSeconds(settings.hours, settings.minutes, settings.seconds);
    if (hours < 0 || minutes < 0 || seconds < 0 || !std::isfinite(total))
        return messages::kBadInterval;
    // The seconds take no part: 0 h 1 min 59 s is too short, 0 h 2 min 0 s is not. A
    // length that rounds to no hundredth at all (0.000001 h) is too short as well.
    if ((hours == 0 && minutes < 2) || segmentHundredths(total) == 0)
        return messages::kIntervalTooShort;
    return std::nullopt;
}

JobOutcome SplitJob::run(const SplitSettings& settings, EntryTable& table,
                         std::int16_t& segmentNumber) {
    if (const auto refusal = checkSettings(settings)) {
        m_host.showMessage(MessageKind::Warning, *refusal);
        return JobOutcome::Refused;
    }
    try {
        split(settings, table, segmentNumber);
    } catch (const JobFailure& failure) {
        // Every failure of a running split ends here; nothing is cleaned up, so the
        // scratch files and the files already written stay for a look.
        m_host.showFailure(messages::kJobFailed, failure.facts());
        endProgram();
        return JobOutcome::Failed;
    }
    finish(MessageKind::Information, messages::kJobCompleted);
    return JobOutcome::Completed;
}

void SplitJob::split(const SplitSettings& settings, EntryTable& table,
                     std::int16_t& segmentNumber) {
    const std::filesystem::path input = pathFromUtf8(settings.inputPath);

    // The input is opened and its first block read before anything is created.
    InputFile inputFile(input, settings.inputPath);
    InputText inputText(inputFile, settings.inputPath);
    ScratchFiles scratch(m_host.scratchDirectory(), input);

    // A UTF-16 input reaches the reader as UTF-8, and its records are kept so.
    const TextEncoding encoding = inputText.encoding();
    const bool utf16 = encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be;
    std::vector<RecordOrigin> origins;
    {
        TagReader reader(scratch.records(), utf16 ? TextEncoding::Utf8 : encoding,
                         settings.inputPath);
        reader.readLines(inputText);
        origins = reader.origins();
    }
    scratch.finishWriting();
    inputFile.close();

    // The records come back one at a time through the descriptor they were written with.
    reloadEntries(scratch.recordsForReading(), origins, table, settings.inputPath,
                  scratch.recordsPath().string());

    orderEntries(table);
    const SegmentTarget target{settings.outputFolder, settings.namePrefix, encoding, input};
    writeSegments(table, segmentLength(settings.hours, settings.minutes, settings.seconds), target,
                  segmentNumber);

    scratch.remove();
}

void SplitJob::finish(MessageKind kind, const char* message) {
    m_host.showMessage(kind, message);
    endProgram();
}

void SplitJob::endProgram() {
    m_host.closeMainWindow();
    m_host.endProgram();
}

}  // namespace tesmoro
