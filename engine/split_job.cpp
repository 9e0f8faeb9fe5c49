#include "engine/split_job.h"

#include <memory>
#include <new>

#include "engine/audio_tools.h"
#include "engine/characters.h"
#include "engine/cue_sheet.h"
#include "engine/entry_order.h"
#include "engine/entry_reload.h"
#include "engine/input_file.h"
#include "engine/messages.h"
#include "engine/scratch_files.h"
#include "engine/tag_reader.h"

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

// Times of the recording in hundredths, from the second on: where pieces 2, 3, ... start.
std::vector<std::int64_t> cutsAfterTheFirst(const std::vector<ExactTime>& starts) {
    std::vector<std::int64_t> cuts;
    for (std::size_t k = 1; k < starts.size(); ++k)
        cuts.push_back(hundredthsOf(starts[k]));
    return cuts;
}

// The request's cut source as a plan in hundredths. A source read from a file that does
// not give one fails the job with the file's path and why.
CutPlan planOf(const SplitRequest& request, const SegmentLength& length) {
    switch (request.cutSource) {
        case CutSource::Length:
            break;
        case CutSource::Times:
            return CutPlan::atTimes(request.cutTimes);
        case CutSource::CueSheet: {
            CueSheetReading sheet = readCueSheet(pathFromUtf8(request.cueSheet));
            if (!sheet.error.empty()) {
                throw JobFailure({.kind = FailureKind::BadCutSource,
                                  .path = request.cueSheet,
                                  .line = sheet.line,
                                  .reason = sheet.error});
            }
            return CutPlan::atTimes(std::move(sheet.cuts));
        }
        case CutSource::AudioPieces: {
            std::vector<std::filesystem::path> pieces;
            for (const auto& piece : request.audioPieces)
                pieces.push_back(pathFromUtf8(piece));
            std::vector<ExactTime> starts;
            for (const PieceOrigin& origin : audioTools().pieceOrigins(pieces))
                starts.push_back(origin.origin);
            return CutPlan::atTimes(cutsAfterTheFirst(starts));
        }
        case CutSource::Chapters: {
            const std::vector<ExactTime> starts =
                audioTools().chapterStarts(pathFromUtf8(request.chaptersFile));
            if (starts.size() < 2) {
                throw JobFailure({.kind = FailureKind::BadCutSource,
                                  .path = request.chaptersFile,
                                  .reason = "fewer than two chapters"});
            }
            return CutPlan::atTimes(cutsAfterTheFirst(starts));
        }
    }
    return CutPlan::fixedLength(length.hundredths);
}

}  // namespace

std::optional<Refusal> checkNames(const SplitSettings& settings) {
    if (settings.inputPath.empty() || !endsInLrc(settings.inputPath))
        return Refusal{messages::kBadInputFile, RefusalReason::InputName};
    if (settings.namePrefix.empty())
        return Refusal{messages::kBadPrefix, RefusalReason::EmptyPrefix};
    if (settings.outputFolder.empty())
        return Refusal{messages::kBadOutputFolder, RefusalReason::EmptyFolder};
    return std::nullopt;
}

std::optional<Refusal> checkLength(const SegmentLength& length) {
    if (length.hours < 0 || length.minutes < 0 || length.seconds < 0)
        return Refusal{messages::kBadInterval, RefusalReason::NegativeLength};
    // A length must be finite too: 1e999 reads as infinite, and 1e306 hours overflow
    // once turned into seconds.
    if (!length.finite)
        return Refusal{messages::kBadInterval, RefusalReason::EndlessLength};
    // The seconds take no part: 0 h 1 min 59 s is too short, 0 h 2 min 0 s is not.
    if (length.hours == 0 && length.minutes < 2)
        return Refusal{messages::kIntervalTooShort, RefusalReason::MinutesTooFew};
    // A length that rounds to no hundredth at all (0.000001 h) is too short as well.
    if (length.hundredths == 0)
        return Refusal{messages::kIntervalTooShort, RefusalReason::NoHundredth};
    return std::nullopt;
}

std::optional<Refusal> checkSettings(const SplitSettings& settings, const SegmentLength& length) {
    if (auto refusal = checkNames(settings))
        return refusal;
    return checkLength(length);
}

JobReport SplitJob::run(const SplitRequest& request) {
    JobReport report;
    const SplitSettings& settings = request.settings;
    const SegmentLength length =
        readSegmentLength(settings.hours, settings.minutes, settings.seconds);
    // The length boxes count only when the pieces are cut by length.
    const std::optional<Refusal> refusal = request.cutSource == CutSource::Length
                                               ? checkSettings(settings, length)
                                               : checkNames(settings);
    if (refusal) {
        m_host.showRefusal(refusal->message, refusal->reason);
        report.outcome = JobOutcome::Refused;
        report.refusal = refusal;
        return report;
    }
    std::optional<FailureFacts> failure;
    try {
        split(request, length, report);
    } catch (const JobFailure& thrown) {
        failure = thrown.facts();
    } catch (const std::bad_alloc&) {
        failure = FailureFacts{.kind = FailureKind::OutOfMemory};
    }
    if (failure) {
        // Every failure of a running split ends here; nothing is cleaned up, so the
        // scratch files and the files already written stay for a look.
        const bool cancelled = failure->kind == FailureKind::Cancelled;
        m_host.showFailure(cancelled ? messages::kJobCancelled : messages::kJobFailed, *failure);
        report.outcome = cancelled ? JobOutcome::Cancelled : JobOutcome::Failed;
        report.failure = std::move(failure);
        return report;
    }
    m_host.showMessage(MessageKind::Information, messages::kJobCompleted);
    report.outcome = JobOutcome::Completed;
    return report;
}

void SplitJob::split(const SplitRequest& request, const SegmentLength& length, JobReport& report) {
    const SplitSettings& settings = request.settings;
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
    auto table = std::make_unique<EntryTable>();
    reloadEntries(scratch.recordsForReading(), origins, *table, settings.inputPath,
                  scratch.recordsPath().string());
    orderEntries(*table);

    const CutPlan plan = planOf(request, length);
    SegmentTarget target{settings.outputFolder, settings.namePrefix, encoding, {input}, {}};
    for (const auto& other : request.protectedInputs)
        target.inputs.push_back(pathFromUtf8(other));
    target.scratch = {scratch.recordsPath(), scratch.secondPath()};
    try {
        writeSegments(*table, plan, target, report.pieces,
                      [this](double done) { return m_host.progress(done); });
    } catch (const JobFailure& failure) {
        // A stop asked for is no fault to look into: nothing of it is left behind.
        if (failure.facts().kind == FailureKind::Cancelled)
            scratch.remove();
        throw;
    }

    scratch.remove();
}

}  // namespace tesmoro
