#include "engine/split_job.h"

#include <cerrno>
#include <cmath>
#include <exception>
#include <system_error>

#include "engine/entry_order.h"
#include "engine/entry_reload.h"
#include "engine/input_file.h"
#include "engine/messages.h"
#include "engine/segment_writer.h"
#include "engine/tag_reader.h"
#include "engine/text_conventions.h"
#include "engine/text_file.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tesmoro {

namespace {

// Every split of a folder uses the same two scratch names, so a second split started
// meanwhile would truncate and mix the first one's records. Splits that share the
// folder therefore take turns: each holds an exclusive lock on the folder itself
// from creating its scratch files until it has deleted them.
class ScratchFolderLock {
public:
    explicit ScratchFolderLock(const std::filesystem::path& folder) {
#if defined(__unix__) || defined(__APPLE__)
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that cannot be opened is reported when the scratch file is created.
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
#else
        (void)folder;
#endif
    }
    ~ScratchFolderLock() {
#if defined(__unix__) || defined(__APPLE__)
        if (m_fd >= 0)
            ::close(m_fd);
#endif
    }
    ScratchFolderLock(const ScratchFolderLock&) = delete;
    ScratchFolderLock& operator=(const ScratchFolderLock&) = delete;

private:
    int m_fd = -1;
};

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

void ensureNotInput(const std::filesystem::path& path, const std::filesystem::path& input) {
    std::error_code error;
    if (std::filesystem::equivalent(path, input, error)) {
        throw JobFailure({.kind = FailureKind::OutputIsInput, .path = path.string()});
    }
}

// Hands every line of the input to the reader as it arrives, piece by piece.
void readTags(ByteSource& input, TagReader& reader) {
    LineStream lines(input);
    while (!lines.atEnd()) {
        for (;;) {
            const LineStream::Piece piece = lines.nextPiece();
            reader.addToLine(piece.bytes);
            if (piece.lineEnds)
                break;
        }
        reader.endLine();
    }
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
    // A length must be finite too: 1e999 reads as infinite, and 1e308 hours overflow
    // once turned into minutes.
    const SegmentLength length = segmentLength(settings.hours, settings.minutes, settings.seconds);
    if (hours < 0 || minutes < 0 || seconds < 0 || !std::isfinite(length.minutes) ||
        !std::isfinite(length.seconds)) {
        return messages::kBadInterval;
    }
    // The seconds take no part: 0 h 1 min 59 s is too short, 0 h 2 min 0 s is not.
    if (hours == 0 && minutes < 2)
        return messages::kIntervalTooShort;
    return std::nullopt;
}

std::filesystem::path scratchPath(const std::filesystem::path& directory, const std::string& name) {
    constexpr auto separator = std::filesystem::path::preferred_separator;
    std::filesystem::path::string_type text = directory.native();
    // A root such as "/" already ends in the separator and gets no second one.
    if (!text.empty() && text.back() != separator)
        text += separator;
    return std::filesystem::path(text) / name;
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
    const std::filesystem::path directory = m_host.programDirectory();
    const std::filesystem::path scratch = scratchPath(directory, kScratchName);
    const std::filesystem::path secondScratch = scratchPath(directory, kSecondScratchName);

    // The input is opened and its first block read before anything is created.
    InputFile inputFile(input, settings.inputPath);
    InputText inputText(inputFile, settings.inputPath);
    const ScratchFolderLock lock(directory);
    ensureNotInput(scratch, input);
    TextFileWriter scratchFile(scratch);
    ensureNotInput(secondScratch, input);
    TextFileWriter secondScratchFile(secondScratch);

    // A UTF-16 input reaches the reader as UTF-8, and its records are kept so.
    const TextEncoding encoding = inputText.encoding();
    const bool utf16 = encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be;
    std::vector<RecordOrigin> origins;
    {
        TagReader reader(scratchFile, utf16 ? TextEncoding::Utf8 : encoding, settings.inputPath);
        readTags(inputText, reader);
        origins = reader.origins();
    }
    secondScratchFile.close();
    scratchFile.close();
    inputFile.close();

    // The records come back one at a time from any byte source over the scratch file.
    InputFile scratchSource(
        scratch, scratch.string(),
        {FailureKind::ReadScratch, FailureKind::ReadScratch, FailureKind::ReadScratch});
    reloadEntries(scratchSource, origins, table, settings.inputPath, scratch.string());
    scratchSource.close();

    orderEntries(table);
    const SegmentTarget target{settings.outputFolder, settings.namePrefix, encoding, input};
    writeSegments(table, segmentLength(settings.hours, settings.minutes, settings.seconds), target,
                  segmentNumber);

    std::error_code error;
    std::filesystem::remove(scratch, error);
    if (error)
        throw JobFailure({.kind = FailureKind::DeleteFile,
                          .path = scratch.string(),
                          .systemError = error.value()});
    std::filesystem::remove(secondScratch, error);
    if (error)
        throw JobFailure({.kind = FailureKind::DeleteFile,
                          .path = secondScratch.string(),
                          .systemError = error.value()});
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
