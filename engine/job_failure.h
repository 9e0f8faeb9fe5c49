// What made a running split fail, as facts rather than prose: each front words them
// in its own language and place (the command line's second error line, the window's
// message box).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace tesmoro {

enum class FailureKind {
    // A file operation: `path` is the path as used, `systemError` the errno value.
    OpenInput,            // the input cannot be opened
    InputNotAFile,        // the input is a folder, a pipe, a device: not a regular file
    ReadInput,            // reading the input failed
    CreateFile,           // a scratch or output file cannot be created
    WriteFile,            // writing (or closing) a scratch or output file failed
    ReadScratch,          // reading the scratch file back failed
    DeleteFile,           // a scratch file cannot be deleted
    SpecialFile,          // a name to write is a link, FIFO, socket or device (`path`, `special`);
                          // what it leads to is untouched
    OutputIsScratch,      // a file to create is one of the job's scratch files (`path`)
    OutputIsInput,        // a file to create is the input file itself (`path`)
    OutputWrittenBefore,  // a file to create is one this run has already written (`path`)
    // The input: `path` is the input path as given, `line` the 1-based input line.
    LoneBracket,     // the line is only "["
    NoTextStart,     // a tag line with no lyric text start, before any line set one
    NotANumber,      // a field of a tag (`field`) holds `value`, which is not a number
    OutOfRange,      // a field of a tag (`field`) holds `value`, beyond -32768..32767
    TooManyEntries,  // the line would add entry 5001
    IllFormedUtf16,  // an unpaired surrogate or a lone last byte
    // The job itself.
    TooManyFiles,  // output file 32767 was full and another was needed (`path`: the next name)
    OutOfMemory,   // the system refused memory the job needed
    Cancelled,     // the front asked the job to stop (`count`: pieces finished)
    // A sheet, chapters or pieces that give no cuts: `path`, `line` (1-based, 0 when not
    // about a line) and `fault` with its own facts.
    BadCutSource,
    // The audio module and the audio files: `path`, `reason` (FFmpeg's own words, or the
    // loader's); `value` names the package to install for AudioModuleMissing.
    AudioModuleMissing,  // the module or one of FFmpeg's libraries cannot be loaded
    ReadAudio,           // an audio file cannot be opened or read
    WriteAudio,          // an audio piece cannot be written
    // A character of `line` has no form in the pieces' encoding (`value`: its name,
    // such as "U+20AC"), or the line does not decode in the input's own encoding.
    Unencodable,
    Undecodable,
};

/// What is at a name that the job refuses to write through or read as a file.
enum class SpecialKind { None, SymbolicLink, Fifo, Socket, Device, Folder };

/// The input of the request that a failure is about, which heads its message: the
/// lyrics (or the disk) unless the failure came from reading another input.
enum class FailedInput { Lyrics, CueSheet, Chapters, AudioPiece, Recording };

/// What a cut source gives that cannot be cut on (BadCutSource).
enum class SourceFault {
    None,
    SheetTooLarge,       // the CUE sheet is larger than any (1 MiB)
    SheetNotUtf16,       // marked as UTF-16 but not well-formed (`line`)
    SheetManyFiles,      // the sheet names more than one FILE (`line`)
    SheetFewTracks,      // the sheet has fewer than two tracks
    TrackWithoutStart,   // a track without INDEX 01 (`line`: its TRACK line)
    TrackTwoStarts,      // track `count` has a second INDEX 01 (`line`)
    IndexTimeUnread,     // an INDEX time (`value`) does not read as mm:ss:ff (`line`)
    TrackNotLater,       // track `count` does not start after the track before it (`line`)
    FewChapters,         // the file has fewer than two chapters (`count`: how many)
    PieceBeforeEarlier,  // a piece starts (`time`) before the piece ahead of it (`earlierTime`)
};

/// The field of a time tag that a NotANumber or OutOfRange failure is about.
enum class TagField { None, Minutes, Seconds, Hundredths };

struct FailureFacts {
    FailureKind kind = FailureKind::OpenInput;
    std::string path = {};  // UTF-8 (or the bytes of the name as they are); may be empty
    std::size_t line = 0;   // 1-based input line; 0 when the failure is not about a line
    int systemError = 0;    // errno; 0 when the system gave no reason
    TagField field = TagField::None;
    std::string value = {};  // the field's text as read, for NotANumber and OutOfRange
    SpecialKind special = SpecialKind::None;
    std::string reason = {};  // a library's own words (FFmpeg's, the loader's), when it gave some
    std::size_t count = 0;    // pieces finished for Cancelled; a track or chapters for `fault`
    FailedInput input = FailedInput::Lyrics;
    SourceFault fault = SourceFault::None;
    std::int64_t time = 0;         // hundredths, for PieceBeforeEarlier
    std::int64_t earlierTime = 0;  // hundredths, for PieceBeforeEarlier
};

/// Raised by any stage of a running split; the job turns it into its one failure
/// message, with these facts as the detail.
class JobFailure : public std::runtime_error {
public:
    explicit JobFailure(FailureFacts facts)
        : std::runtime_error("split failed"), m_facts(std::move(facts)) {}
    const FailureFacts& facts() const { return m_facts; }

private:
    FailureFacts m_facts;
};

}  // namespace tesmoro
