/*
 * Turns the facts of a failed or refused split into one English line for the command line.
 * describeFailure picks its wording from the failure kind, using small helpers that quote the
 * path, add the system's reason or the reader's words, and put the file and line in front for
 * faults found inside a text. Faults of a cut source go on to describeSourceFault for their words.
 * describeCutTimeFault and describeRefusal word the checks made before a split starts. Each switch
 * has a line after it for values no case returns on; for describeCutTimeFault that line is empty.
 */
#include "cli/failure_text.h"

#include <system_error>

#include "engine/entry_table.h"
#include "engine/time_text.h"

namespace tesmoro::cli {

namespace {

std::string quoted(const std::string& text) {
    // The text goes between single quotes unchanged; quotes inside it are not escaped.
    return "'" + text + "'";
}

// ": No such file or directory", or nothing when the system gave no reason.
std::string reason(int systemError) {
    // Any nonzero value is read as a POSIX errno code through std::generic_category, whatever the
    // platform.
    if (systemError == 0)
        return {};
    return ": " + std::generic_category().message(systemError);
}

const char* fieldName(TagField field) {
    switch (field) {
        case TagField::Minutes:
            return "minutes";
        case TagField::Seconds:
            return "seconds";
        case TagField::Hundredths:
            return "hundredths";
        case TagField::None:
            break;
    }
    // TagField::None, and any value outside the listed ones, falls through to the plain word
    // "field".
    return "field";
}

const char* specialName(SpecialKind kind) {
    switch (kind) {
        case SpecialKind::SymbolicLink:
            return "a symbolic link";
        case SpecialKind::Fifo:
            return "a FIFO";
        case SpecialKind::Socket:
            return "a socket";
        case SpecialKind::Device:
            return "a device";
        case SpecialKind::Folder:
            return "a folder";
        case SpecialKind::None:
            break;
    }
    // SpecialKind::None, and any unlisted value, gets the general wording used when no special
    // kind is known.
    return "not a regular file";
}

// ": the reader's words", or nothing when it gave none.
std::string because(const std::string& words) {
    return words.empty() ? std::string() : ": " + words;
}

std::string atLine(const FailureFacts& facts) {
    return quoted(facts.path) + ", line " + std::to_string(facts.line) + ": ";
}

}  // namespace

std::string describeFailure(const FailureFacts& facts) {
    // The path is quoted once here and shared by every case that names the file.
    const std::string path = quoted(facts.path);
    switch (facts.kind) {
        case FailureKind::OpenInput:
            // The system's reason is added only when systemError is nonzero; otherwise the line
            // ends at the quoted path.
            return "cannot open " + path + reason(facts.systemError);
        case FailureKind::InputNotAFile:
            return "cannot read " + path + ": not a regular file";
        // Reading the input and reading a scratch file share one wording; the quoted path shows
        // which it was.
        case FailureKind::ReadInput:
        case FailureKind::ReadScratch:
            return "cannot read " + path + reason(facts.systemError);
        // Create, write and delete follow one pattern: the verb, the quoted path, then the
        // system's reason if there is one.
        case FailureKind::CreateFile:
            return "cannot create " + path + reason(facts.systemError);
        case FailureKind::WriteFile:
            return "cannot write " + path + reason(facts.systemError);
        case FailureKind::DeleteFile:
            return "cannot delete " + path + reason(facts.systemError);
        case FailureKind::SpecialFile:
            // SpecialFile carries its kind in facts.special, so the line reads, for example,
            // "cannot write 'x': it is a FIFO".
            return "cannot write " + path + ": it is " + specialName(facts.special);
        case FailureKind::OutputIsScratch:
            return "cannot create " + path + ": it is a scratch file of the split";
        case FailureKind::OutputIsInput:
            return "cannot create " + path + ": it is the input file";
        case FailureKind::OutputWrittenBefore:
            return "cannot create " + path + ": this run has already written it";
        case FailureKind::LoneBracket:
            // Faults in the lyric file carry a line number and are worded after atLine's prefix.
            return atLine(facts) + "the line is only \"[\"";
        case FailureKind::NoTextStart:
            return atLine(facts) + "a tag line with no lyric text start";
        case FailureKind::NotANumber:
            return atLine(facts) + "the " + fieldName(facts.field) + " \"" + facts.value +
                   "\" of a tag is not a number";
        case FailureKind::OutOfRange:
            // The bounds given are those of a 16-bit signed value.
            return atLine(facts) + "the " + fieldName(facts.field) + " \"" + facts.value +
                   "\" of a tag are beyond -32768 to 32767";
        case FailureKind::TooManyEntries:
            // The limit is read from EntryTable::kCapacity, so the message always matches the
            // table's size.
            return atLine(facts) + "more than " + std::to_string(EntryTable::kCapacity) +
                   " entries";
        case FailureKind::IllFormedUtf16:
            return atLine(facts) + "ill-formed UTF-16";
        case FailureKind::TooManyFiles:
            // This limit is the same 16-bit signed maximum as in the range check of tag fields.
            return "cannot create " + path + ": output file numbers end at 32767";
        case FailureKind::OutOfMemory:
            return "out of memory";
        case FailureKind::Cancelled:
            // A count of 1 takes the singular, "stopped after 1 finished piece"; 0 and every
            // larger count take the plural.
            return "stopped after " + std::to_string(facts.count) +
                   (facts.count == 1 ? " finished piece" : " finished pieces");
        case FailureKind::BadCutSource:
            // A cut-source fault with a line number of 0 or below names only the file: 'a.cue':
            // the sheet has fewer than two tracks.
            return (facts.line > 0 ? atLine(facts) : quoted(facts.path) + ": ") +
                   describeSourceFault(facts);
        case FailureKind::AudioModuleMissing:
            // Here facts.value holds the package's name and facts.reason the loader's words.
            return "audio needs the package " + facts.value + because(facts.reason);
        case FailureKind::ReadAudio:
            // Audio faults add the library's words from facts.reason rather than a system error
            // code.
            return "cannot read " + path + because(facts.reason);
        case FailureKind::WriteAudio:
            return "cannot write " + path + because(facts.reason);
        case FailureKind::Unencodable:
            // facts.value holds the character as text, placed in the line as it is.
            return atLine(facts) + "the character " + facts.value +
                   " has no form in the output encoding";
        case FailureKind::Undecodable:
            return atLine(facts) + "the line does not decode in the input's encoding";
    }
    // This is reached only for a kind no case lists.
    return "the split failed";
}

std::string describeSourceFault(const FailureFacts& facts) {
    // facts.count is read as the track's number for the two cases that name a track.
    const std::string track = "track " + std::to_string(facts.count);
    switch (facts.fault) {
        case SourceFault::SheetTooLarge:
            return "larger than any CUE sheet (1 MiB)";
        case SourceFault::SheetNotUtf16:
            return "the sheet is not well-formed UTF-16";
        case SourceFault::SheetManyFiles:
            return "the sheet names more than one FILE";
        case SourceFault::SheetFewTracks:
            return "the sheet has fewer than two tracks";
        case SourceFault::TrackWithoutStart:
            return "track without INDEX 01";
        case SourceFault::TrackTwoStarts:
            return track + " has a second INDEX 01";
        case SourceFault::IndexTimeUnread:
            return "INDEX time " + quoted(facts.value) + " does not read as mm:ss:ff";
        case SourceFault::TrackNotLater:
            return track + " does not start after the track before it";
        case SourceFault::FewChapters:
            return "fewer than two chapters";
        case SourceFault::PieceBeforeEarlier:
            // The line gives the offending piece's start first, then the start of the piece before
            // it.
            return "starts before the piece given ahead of it (at " + signedTimeText(facts.time) +
                   ", before " + signedTimeText(facts.earlierTime) + ")";
        case SourceFault::None:
            break;
    }
    // SourceFault::None, and any unlisted value, says only that the source gives no cuts.
    return "gives no cuts";
}

std::string describeCutTimeFault(const CutTimeFault& fault) {
    // The quoted item is the time as the user wrote it; parseArgs puts "--at: " in front of the
    // whole line.
    const std::string time = "time " + quoted(fault.item);
    switch (fault.kind) {
        case CutTimeFault::Kind::Unread:
            return time + ": does not read as [[h:]mm:]ss[.f]";
        case CutTimeFault::Kind::FieldBeyond59:
            return time + ": a field after the first is beyond 59";
        case CutTimeFault::Kind::Zero:
            return time + ": a cut at 0 makes no piece";
        case CutTimeFault::Kind::NotLater:
            // NotLater names the previous accepted time as cutTimeText writes it.
            return time + " is not later than " + cutTimeText(fault.previous);
        case CutTimeFault::Kind::None:
            break;
    }
    // Kind::None and unlisted values give an empty line.
    return {};
}

std::string describeRefusal(RefusalReason reason) {
    // Each reason gets one fixed sentence, and unlike the failures above none of them names a
    // file.
    switch (reason) {
        case RefusalReason::InputName:
            return "the input file's name must end in \"lrc\"";
        case RefusalReason::EmptyPrefix:
            return "the name prefix is empty";
        case RefusalReason::EmptyFolder:
            return "the output folder is empty";
        case RefusalReason::NegativeLength:
            return "hours, minutes and seconds must not be below 0";
        case RefusalReason::EndlessLength:
            return "the length is beyond every number that can be read";
        case RefusalReason::MinutesTooFew:
            return "without hours the minutes must be at least 2; seconds do not count";
        case RefusalReason::NoHundredth:
            return "the length rounds to less than a hundredth of a second";
        case RefusalReason::CutTimesUnread:
            return "the list of cut times does not read";
        case RefusalReason::NoAudioFile:
            return "cutting the recording is chosen, but no recording is named";
        case RefusalReason::AudioWithPieces:
            return "a recording cannot be cut when audio pieces give the cuts";
        case RefusalReason::LrcRecording:
            return "the recording's pieces would take the names of the LRC pieces: its "
                   "extension is \"lrc\"";
        case RefusalReason::OutputsClash:
            return "two INPUTs would write files of the same names";
    }
    return "a setting was refused";
}

}  // namespace tesmoro::cli
