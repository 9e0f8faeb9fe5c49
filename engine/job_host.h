// The only way the split job talks to its caller while it runs: messages, the folder
// that holds the scratch files, and progress that may ask the job to stop.
#pragma once

#include <filesystem>
#include <string>

#include "engine/job_failure.h"

namespace tesmoro {

enum class MessageKind { Warning, Information };

/// Why a settings check refused a split, for the line of detail under its message.
enum class RefusalReason {
    InputName,       // the input path is empty or does not end in "lrc"
    EmptyPrefix,     // the name prefix is empty
    EmptyFolder,     // the output folder is empty
    NegativeLength,  // hours, minutes or seconds below 0
    EndlessLength,   // the length leaves every number a computer holds (1e999)
    MinutesTooFew,   // without hours, fewer than 2 minutes; the seconds do not count
    NoHundredth,     // the length rounds to no hundredth of a second
    // Choices that make no request, or a request that cannot run.
    CutTimesUnread,   // the list of cut times does not read (the reader says why)
    NoAudioFile,      // cutting the recording is chosen, but no recording is named
    AudioWithPieces,  // a recording to cut together with audio pieces already made
    LrcRecording,     // the recording's extension is "lrc": its pieces are the lyrics' names
    OutputsClash,     // two inputs of one run would write files of the same names
};

class JobHost {
public:
    virtual ~JobHost() = default;
    /// Shows a modal message (UTF-8 text) and returns once the user has read it.
    virtual void showMessage(MessageKind kind, const std::string& text) = 0;
    /// Shows a settings check's `text` (a warning) with one line of detail worded from
    /// `reason`, and returns once the user has read it.
    virtual void showRefusal(const std::string& text, RefusalReason reason) = 0;
    /// Shows the job's failure `text` (a warning) with one line of detail worded from
    /// `facts`, and returns once the user has read it.
    virtual void showFailure(const std::string& text, const FailureFacts& facts) = 0;
    /// Folder for "lrccon.tmp" and "lrccon2.tmp" (see chooseScratchDirectory()).
    virtual std::filesystem::path scratchDirectory() const = 0;
    /// Called now and then from the job's thread with the share of the work done (0 to
    /// 1); false asks the job to stop.
    virtual bool progress(double /*done*/) { return true; }
};

}  // namespace tesmoro
