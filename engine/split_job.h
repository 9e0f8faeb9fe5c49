// The split job as one function: the settings checks, the stages in order (scratch
// files, reload into the entry table, ordering, the pieces), and the single failure
// path. It takes a request and gives a report; what follows is the caller's choice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio_tools.h"
#include "engine/cut_plan.h"
#include "engine/file_set.h"
#include "engine/job_host.h"
#include "engine/output_encoding.h"  // OutputEncoding, the pieces' encoding
#include "engine/segment_writer.h"
#include "engine/text_file.h"  // pathFromUtf8 for callers that hand over UTF-8 paths

namespace tesmoro {

class InputFile;
class InputText;
class ScratchFiles;

/// The texts of the main window's six boxes, exactly as typed (UTF-8).
struct SplitSettings {
    std::string inputPath;
    std::string outputFolder;
    std::string namePrefix;
    std::string hours = "0";
    std::string minutes = "30";
    std::string seconds = "0";
};

/// Where the pieces end.
enum class CutSource {
    Length,      // every length of the three boxes
    Times,       // at each of the request's cut times
    CueSheet,    // where the tracks of a CUE sheet start
    AudioParts,  // where each audio piece already made starts playing
    Chapters,    // where the chapters of an audio or video file start
};

/// How the pieces are made to play well; the defaults write what the table holds.
struct PlayerChoices {
    bool carryLine = false;    // repeat the line running across a cut at a piece's start
    bool keepHeader = false;   // copy the input's [xx:text] header lines to every piece
    bool applyOffset = false;  // shift every time by the input's [offset:]
    OutputEncoding encoding = OutputEncoding::Same;

    bool operator==(const PlayerChoices&) const = default;
};

struct SplitRequest {
    SplitSettings settings = {};
    CutSource cutSource = CutSource::Length;
    std::vector<std::int64_t> cutTimes = {};   // Times: hundredths, strictly rising, above 0
    std::string cueSheet = {};                 // CueSheet: its path (UTF-8)
    std::vector<std::string> audioParts = {};  // AudioParts: their paths, in playing order
    std::string chaptersFile = {};             // Chapters: its path
    std::string audioInput = {};               // not empty: cut this recording too
    PlayerChoices player = {};
    /// Every other INPUT of the run. No piece may replace one of them, nor any file
    /// the request reads: the input, the CUE sheet, the audio pieces, the chapters
    /// file and the recording.
    std::vector<std::string> protectedInputs = {};
};

enum class JobOutcome {
    Refused,    // a settings check failed; its warning was shown and nothing was touched
    Completed,  // files written, scratch files deleted, completion shown
    Failed,     // failure message shown; scratch and written files stay
    Cancelled,  // stopped at the host's word: finished pieces stay, scratch files are gone
};

/// A settings check that failed: the message shown and the reason under it.
struct Refusal {
    const char* message = nullptr;
    RefusalReason reason = RefusalReason::InputName;
    CutTimeFault cutTimes = {};  // CutTimesUnread: what the reader found wrong
};

/// Where an audio piece of the request starts playing, and how that was worked out.
struct AudioStart {
    std::string path;             // the piece as the request names it (UTF-8)
    std::int64_t hundredths = 0;  // its start in the whole recording, rounded half up
    JoinReading reading = JoinReading::First;
};

struct JobReport {
    JobOutcome outcome = JobOutcome::Refused;
    std::vector<WrittenPiece> pieces;                // in order, each once its file was complete
    std::vector<AudioStart> audioStarts;             // AudioParts: every piece's start, in order
    std::vector<std::filesystem::path> audioPieces;  // --audio: the recording's pieces, in order
    std::vector<AudioPiece> audioCut;     // --audio: where each piece was planned and plays from
    std::optional<FailureFacts> failure;  // for Failed and Cancelled
    std::optional<Refusal> refusal;       // for Refused
};

/// Checks 1 to 3: the input's name, the prefix and the output folder.
std::optional<Refusal> checkNames(const SplitSettings& settings);

/// Checks 4 and 5: a length of no negative part, finite, of at least 2 minutes without
/// hours (the seconds do not count), and of at least one hundredth.
std::optional<Refusal> checkLength(const SegmentLength& length);

/// The first of the five checks that fails, in order, or nothing when all pass.
std::optional<Refusal> checkSettings(const SplitSettings& settings, const SegmentLength& length);

/// The choices a request can hold that cannot go together: a recording to cut with
/// audio pieces already made (they have their own sound; only a plan cuts a recording),
/// and a recording whose extension is "lrc", whose pieces would take the lyrics' names.
std::optional<Refusal> checkCombination(const SplitRequest& request);

/// The headline of a failed or stopped split (a messages.h constant): the stop, the
/// missing audio module, a file without chapters, then the input that failed (a CUE
/// sheet, an audio file), and the lyrics or the disk for everything else.
const char* failureHeadline(const FailureFacts& facts);

class SplitJob {
public:
    explicit SplitJob(JobHost& host) : m_host(host), m_written(m_ownWritten) {}
    /// A job of a run of several: `written` holds the files the run's jobs have written
    /// so far; this one replaces none of them, and adds its own.
    SplitJob(JobHost& host, FileSet& written) : m_host(host), m_written(written) {}
    SplitJob(const SplitJob&) = delete;
    SplitJob& operator=(const SplitJob&) = delete;

    /// Runs the whole split: checks the request (the length only when the pieces are
    /// cut by length, then checkCombination()), writes the pieces, and shows the
    /// outcome through the host. Asks the host whether to go on while it reads the CUE
    /// sheet and the input as well as while it writes.
    JobReport run(const SplitRequest& request);

private:
    void split(const SplitRequest& request, const SegmentLength& length, JobReport& report);
    void runStages(const SplitRequest& request, CutPlan plan, std::vector<PieceTags> tags,
                   InputFile& inputFile, InputText& inputText, ScratchFiles& scratch,
                   JobReport& report);

    JobHost& m_host;
    FileSet m_ownWritten;
    FileSet& m_written;
};

}  // namespace tesmoro
