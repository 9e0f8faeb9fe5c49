#include "engine/split_job.h"

#include <algorithm>
#include <memory>
#include <new>

#include "engine/audio_tools.h"
#include "engine/characters.h"
#include "engine/cue_sheet.h"
#include "engine/entry_order.h"
#include "engine/entry_reload.h"
#include "engine/heeded_source.h"
#include "engine/input_file.h"
#include "engine/messages.h"
#include "engine/piece_line_writer.h"
#include "engine/scratch_files.h"
#include "engine/tag_reader.h"
#include "engine/time_offset.h"

namespace tesmoro {

namespace {

bool endsInLrc(const std::string& path) {
    // Only the last three characters count, in any letter case: "songlrc" and ".LRC" pass.
    return path.size() >= 3 &&
           sameAsciiLetters(std::string_view(path).substr(path.size() - 3), "lrc");
}

// Runs `read` and marks a failure of it as one of reading `input`, so that its message
// is headed by that input. Failures that are no fault of the file (a stop, a missing
// module, no memory) and those of writing keep their own.
template <typename Read>
auto readingInput(FailedInput input, Read&& read) {
    try {
        return read();
    } catch (const JobFailure& failure) {
        switch (failure.facts().kind) {
            case FailureKind::OpenInput:
            case FailureKind::InputNotAFile:
            case FailureKind::ReadInput:
            case FailureKind::ReadAudio:
            case FailureKind::BadCutSource: {
                FailureFacts facts = failure.facts();
                facts.input = input;
                throw JobFailure(std::move(facts));
            }
            default:
                throw;
        }
    }
}

// Times of the recording in hundredths, from the second on: where pieces 2, 3, ... start.
std::vector<std::int64_t> cutsAfterTheFirst(const std::vector<ExactTime>& starts) {
    std::vector<std::int64_t> cuts;
    for (std::size_t k = 1; k < starts.size(); ++k)
        cuts.push_back(hundredthsOf(starts[k]));
    return cuts;
}

// Where each piece after the first starts, in hundredths: one LRC piece per audio piece.
// `starts` gets every piece's start for the verbose listing. Pieces go in playing order,
// so one that plays from before the piece given ahead of it (p10.mp3 put before p2.mp3
// by a shell's sorting, shown by its time stamps) fails the job; an empty piece starts
// where the next does and keeps its LRC piece, empty too.
std::vector<std::int64_t> cutsAtParts(const std::vector<std::string>& paths,
                                      std::vector<AudioStart>& starts, JobHost& host) {
    // The module first: without it the files do not matter. Then every piece is
    // opened, and found to be a regular file, before any is read.
    AudioTools& tools = audioTools();
    std::vector<std::unique_ptr<InputFile>> files;
    std::vector<OpenedFile> pieces;
    const std::vector<PieceOrigin> origins = readingInput(FailedInput::AudioPiece, [&] {
        for (const auto& path : paths) {
            files.push_back(std::make_unique<InputFile>(pathFromUtf8(path), path));
            pieces.push_back({files.back()->descriptor(), pathFromUtf8(path)});
        }
        return tools.pieceOrigins(pieces, [&host](double done) { return host.progress(done); });
    });
    std::vector<std::int64_t> cuts;
    for (std::size_t k = 0; k < origins.size() && k < paths.size(); ++k) {
        const std::int64_t start = hundredthsOf(origins[k].origin);
        if (k > 0 && start < starts.back().hundredths) {
            throw JobFailure({.kind = FailureKind::BadCutSource,
                              .path = paths[k],
                              .input = FailedInput::AudioPiece,
                              .fault = SourceFault::PieceBeforeEarlier,
                              .time = start,
                              .earlierTime = starts.back().hundredths});
        }
        starts.push_back({paths[k], start, origins[k].reading});
        if (k > 0)
            cuts.push_back(start);
    }
    return cuts;
}

// A CUE sheet's texts as the tags of its tracks' audio pieces: a track without a
// PERFORMER is the sheet's own performer's.
std::vector<PieceTags> tagsOf(const CueSheet& sheet) {
    std::vector<PieceTags> tags;
    for (const CueTexts& track : sheet.tracks) {
        tags.push_back({.title = track.title,
                        .artist = track.performer.empty() ? sheet.album.performer : track.performer,
                        .album = sheet.album.title,
                        .albumArtist = sheet.album.performer});
    }
    return tags;
}

// The request's cut source as a plan in hundredths, and the tags it gives the audio
// pieces (`tags`, one per piece, where it names them). A source read from a file that
// does not give one fails the job with the file's path and why.
CutPlan planOf(const SplitRequest& request, const SegmentLength& length,
               std::vector<AudioStart>& audioStarts, std::vector<PieceTags>& tags, JobHost& host) {
    switch (request.cutSource) {
        case CutSource::Length:
            break;
        case CutSource::Times:
            return CutPlan::atTimes(request.cutTimes);
        case CutSource::CueSheet: {
            CueSheet sheet = readingInput(FailedInput::CueSheet, [&] {
                return readCueSheet(pathFromUtf8(request.cueSheet), request.cueSheet,
                                    [&host] { return host.progress(0.0); });
            });
            tags = tagsOf(sheet);
            return CutPlan::atTimes(std::move(sheet.cuts));
        }
        case CutSource::AudioParts:
            return CutPlan::atTimes(cutsAtParts(request.audioParts, audioStarts, host));
        case CutSource::Chapters: {
            AudioTools& tools = audioTools();
            const std::vector<Chapter> chapters = readingInput(FailedInput::Chapters, [&] {
                const InputFile file(pathFromUtf8(request.chaptersFile), request.chaptersFile);
                return tools.chapters({file.descriptor(), pathFromUtf8(request.chaptersFile)},
                                      [&host](double done) { return host.progress(done); });
            });
            std::vector<ExactTime> starts;
            for (const Chapter& chapter : chapters) {
                starts.push_back(chapter.start);
                tags.push_back({.title = chapter.title});
            }
            if (starts.size() < 2) {
                throw JobFailure({.kind = FailureKind::BadCutSource,
                                  .path = request.chaptersFile,
                                  .count = starts.size(),
                                  .input = FailedInput::Chapters,
                                  .fault = SourceFault::FewChapters});
            }
            return CutPlan::atTimes(cutsAfterTheFirst(starts));
        }
    }
    return CutPlan::fixedLength(length.hundredths);
}

// Cuts in hundredths from piece starts: strictly rising and above 0, as a plan needs.
// Pieces start at least a packet apart, so rounding joins two only when a packet is
// under a hundredth; the later then moves on by one.
std::vector<std::int64_t> risingCuts(std::vector<std::int64_t> cuts) {
    std::int64_t last = 0;
    for (std::int64_t& cut : cuts) {
        cut = std::max(cut, last + 1);
        last = cut;
    }
    return cuts;
}

// Cuts the recording on `plan` into folder + prefix + n + its extension, and gives the
// plan the lyrics then follow: where each audio piece really starts playing, so that
// there is one LRC piece per audio piece and every line sounds with its piece.
CutPlan cutRecordingAndReplan(const SplitRequest& request, const CutPlan& plan,
                              std::vector<PieceTags> tags,
                              const std::vector<std::filesystem::path>& protectedFiles,
                              JobHost& host, std::vector<std::filesystem::path>& written,
                              std::vector<AudioPiece>& made) {
    AudioTools& tools = audioTools();
    const InputFile recording = readingInput(FailedInput::Recording, [&] {
        return InputFile(pathFromUtf8(request.audioInput), request.audioInput);
    });
    AudioCutRequest cut;
    cut.input = {recording.descriptor(), pathFromUtf8(request.audioInput)};
    cut.outputStem = request.settings.outputFolder + request.settings.namePrefix;
    if (plan.isFixed())
        cut.fixedLength = plan.length();
    else
        cut.cuts = plan.cuts();
    cut.tags = std::move(tags);
    cut.neverOverwrite = protectedFiles;
    cut.carryChapters = request.cutSource != CutSource::Chapters;
    std::vector<ExactTime> starts;
    // Reading the recording fails as the recording's fault; writing a piece as the disk's.
    const std::vector<AudioPiece> pieces = readingInput(FailedInput::Recording, [&] {
        return tools.cutAudio(cut, [&host](double done) { return host.progress(done); });
    });
    for (const AudioPiece& piece : pieces) {
        written.push_back(piece.path);
        starts.push_back(piece.playsFrom);
        made.push_back(piece);
    }
    return CutPlan::atTimes(risingCuts(cutsAfterTheFirst(starts)));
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

std::optional<Refusal> checkCombination(const SplitRequest& request) {
    if (request.audioInput.empty())
        return std::nullopt;
    if (request.cutSource == CutSource::AudioParts || !request.audioParts.empty())
        return Refusal{messages::kAudioWithPieces, RefusalReason::AudioWithPieces};
    // "rec.lrc" would be cut into song1.lrc, song2.lrc, ..., the lyrics' own names; a
    // file system that ignores letter case takes "rec.LRC" so too.
    const std::string extension = pathFromUtf8(request.audioInput).extension().string();
    if (sameAsciiLetters(extension, ".lrc"))
        return Refusal{messages::kLrcRecording, RefusalReason::LrcRecording};
    return std::nullopt;
}

const char* failureHeadline(const FailureFacts& facts) {
    switch (facts.kind) {
        case FailureKind::Cancelled:
            return messages::kJobCancelled;
        case FailureKind::AudioModuleMissing:
            return messages::kNeedAudioModule;
        case FailureKind::ReadAudio:
            return messages::kBadAudioFile;
        default:
            break;
    }
    if (facts.fault == SourceFault::FewChapters)
        return messages::kNoChapters;
    switch (facts.input) {
        case FailedInput::CueSheet:
            return messages::kBadCueSheet;
        case FailedInput::Chapters:
        case FailedInput::AudioPiece:
        case FailedInput::Recording:
            return messages::kBadAudioFile;
        case FailedInput::Lyrics:
            break;
    }
    return messages::kJobFailed;
}

JobReport SplitJob::run(const SplitRequest& request) {
    JobReport report;
    const SplitSettings& settings = request.settings;
    const SegmentLength length =
        readSegmentLength(settings.hours, settings.minutes, settings.seconds);
    // The length boxes count only when the pieces are cut by length.
    std::optional<Refusal> refusal = request.cutSource == CutSource::Length
                                         ? checkSettings(settings, length)
                                         : checkNames(settings);
    if (!refusal)
        refusal = checkCombination(request);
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
        m_host.showFailure(failureHeadline(*failure), *failure);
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
    // The plan is read before the scratch files are made: a recording that cannot be
    // read, or an audio module that is not installed, leaves nothing behind.
    std::vector<PieceTags> tags;
    CutPlan plan = planOf(request, length, report.audioStarts, tags, m_host);
    ScratchFiles scratch(m_host.scratchDirectory(), input);
    try {
        runStages(request, std::move(plan), std::move(tags), inputFile, inputText, scratch, report);
    } catch (const JobFailure& failure) {
        // A stop asked for is no fault to look into: nothing of it is left behind.
        if (failure.facts().kind == FailureKind::Cancelled)
            scratch.remove();
        throw;
    }
    scratch.remove();
}

void SplitJob::runStages(const SplitRequest& request, CutPlan plan, std::vector<PieceTags> tags,
                         InputFile& inputFile, InputText& inputText, ScratchFiles& scratch,
                         JobReport& report) {
    const SplitSettings& settings = request.settings;
    const std::filesystem::path input = pathFromUtf8(settings.inputPath);

    // A UTF-16 input reaches the reader as UTF-8, and its records are kept so.
    const TextEncoding encoding = inputText.encoding();
    const bool utf16 = encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be;
    const PlayerChoices& player = request.player;
    std::vector<RecordOrigin> origins;
    PieceExtras extras{.encoding = player.encoding,
                       .carryLine = player.carryLine,
                       .inputPath = settings.inputPath};
    {
        TagReader reader(scratch.records(), utf16 ? TextEncoding::Utf8 : encoding,
                         settings.inputPath,
                         {.keep = player.keepHeader, .applyOffset = player.applyOffset});
        // A long input is read a megabyte or 50 ms at a time between the host's words.
        HeededSource heeded(
            inputText, [this] { return m_host.progress(0.0); }, 16);
        reader.readLines(heeded);
        origins = reader.origins();
        extras.headers = reader.headerLines();
        extras.offsetMs = player.applyOffset ? reader.offsetMs() : 0;
    }
    scratch.finishWriting();
    inputFile.close();

    // The records come back one at a time through the descriptor they were written with.
    auto table = std::make_unique<EntryTable>();
    reloadEntries(scratch.recordsForReading(), origins, *table, settings.inputPath,
                  scratch.recordsPath().string());
    // The offset moves the entries before they are ordered, as a player would see them.
    shiftEntries(*table, extras.offsetMs, origins, settings.inputPath);
    // Every text is known to convert before the first piece is made; the table is still
    // in input order, so the first line at fault is the one named.
    if (player.encoding != OutputEncoding::Same) {
        OutputEncoder check(encoding, player.encoding, settings.inputPath);
        checkEncodable(*table, origins, extras.headers, check);
    }
    orderEntries(*table);

    // Every file the request reads is an input no piece may replace, and so is every
    // other INPUT of the run.
    SegmentTarget target{settings.outputFolder, settings.namePrefix, encoding, {input}, {}};
    target.extras = std::move(extras);
    for (const auto& other : request.protectedInputs)
        target.inputs.push_back(pathFromUtf8(other));
    for (const std::string& file : {request.cueSheet, request.chaptersFile, request.audioInput}) {
        if (!file.empty())
            target.inputs.push_back(pathFromUtf8(file));
    }
    for (const std::string& part : request.audioParts)
        target.inputs.push_back(pathFromUtf8(part));
    target.scratch = {scratch.recordsPath(), scratch.secondPath()};
    target.written = &m_written;
    const bool withAudio = !request.audioInput.empty();
    // The lyrics are read and the plan made before the recording is touched: a bad
    // input fails the job before any audio work.
    if (withAudio) {
        std::vector<std::filesystem::path> protectedFiles = target.inputs;
        protectedFiles.insert(protectedFiles.end(), target.scratch.begin(), target.scratch.end());
        for (const std::filesystem::path& file : m_written.paths())
            protectedFiles.push_back(file);
        plan = cutRecordingAndReplan(request, plan, std::move(tags), protectedFiles, m_host,
                                     report.audioPieces, report.audioCut);
        for (const std::filesystem::path& piece : report.audioPieces)
            m_written.add(piece);
    }
    // With a recording, progress is the share of it written; the lyrics come after
    // all of it, and may still be stopped.
    writeSegments(*table, plan, target, report.pieces, [this, withAudio](double done) {
        return m_host.progress(withAudio ? 1.0 : done);
    });
}

}  // namespace tesmoro
