#include "cli/run.h"

#include <csignal>
#include <cstdint>
#include <system_error>
#include <utility>

#include "cli/failure_text.h"
#include "cli/parse_args.h"
#include "cli/stop_signals.h"
#include "engine/audio_tools.h"
#include "engine/cue_sheet.h"
#include "engine/cut_plan.h"
#include "engine/job_host.h"
#include "engine/messages.h"
#include "engine/split_choices.h"
#include "engine/split_job.h"
#include "engine/text_file.h"
#include "tesmoro_config.h"

namespace tesmoro::cli {

namespace {

constexpr const char* kProgramName = "tesmoro-split";

/// The job's host on a terminal: information to standard output, warnings to standard
/// error. With several inputs every message names the input it is about. When standard
/// error is a terminal, the share of the recording written shows there on one line,
/// rewritten as it grows.
class StreamJobHost : public JobHost {
public:
    StreamJobHost(const ScratchFolderFinder& scratchFolder, std::ostream& out, std::ostream& err,
                  bool showProgress)
        : m_scratchFolder(scratchFolder), m_out(out), m_err(err), m_showProgress(showProgress) {}

    ~StreamJobHost() override { endProgressLine(); }
    StreamJobHost(const StreamJobHost&) = delete;
    StreamJobHost& operator=(const StreamJobHost&) = delete;

    /// "INPUT: " in front of every message from now on; empty for none.
    void nameInput(std::string lead) { m_lead = std::move(lead); }

    void showMessage(MessageKind kind, const std::string& text) override {
        endProgressLine();
        std::ostream& stream = kind == MessageKind::Information ? m_out : m_err;
        stream << m_lead << text << '\n';
    }
    void showRefusal(const std::string& text, RefusalReason reason) override {
        endProgressLine();
        m_err << m_lead << text << '\n' << kProgramName << ": " << describeRefusal(reason) << '\n';
    }
    void showFailure(const std::string& text, const FailureFacts& facts) override {
        endProgressLine();
        m_err << m_lead << text << '\n' << kProgramName << ": " << describeFailure(facts) << '\n';
    }
    std::filesystem::path scratchDirectory() const override {
        if (!m_scratchDirectory) {
            m_scratchDirectory = m_scratchFolder();
        }
        return *m_scratchDirectory;
    }

    bool progress(double done) override {
        if (StopSignals::received() != 0)
            return false;
        if (!m_showProgress)
            return true;
        const int percent = static_cast<int>(done * 100);
        if (percent != m_percent) {
            m_percent = percent;
            m_err << '\r' << kProgramName << ": " << m_lead
                  << "writing the recording's pieces: " << percent << '%' << std::flush;
        }
        return true;
    }

    /// Ends the progress line, if one is showing, so that what follows starts a line.
    void endProgressLine() {
        if (m_percent >= 0)
            m_err << '\n';
        m_percent = -1;
    }

private:
    const ScratchFolderFinder& m_scratchFolder;
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_showProgress;
    int m_percent = -1;  // the share showing, or -1 when no progress line is open
    std::string m_lead;
    mutable std::optional<std::filesystem::path> m_scratchDirectory;
};

std::filesystem::path currentDirectory() {
    std::error_code error;
    std::filesystem::path directory = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : directory;
}

// How the start of a --piece was worked out, for -v.
const char* readingText(JoinReading reading) {
    switch (reading) {
        case JoinReading::First:
            return "the first piece";
        case JoinReading::CopiedFromOneStream:
            return "copied from one stream: the earlier pieces' frames add up";
        case JoinReading::OverlappingCopy:
            return "overlapping copy: it opens with the last frames of the piece before";
        case JoinReading::CodecDelay:
            return "copied with its codec delay: the earlier pieces' frames add up";
        case JoinReading::GaplessFields:
            return "gapless fields: the earlier pieces' trimmed lengths add up";
        case JoinReading::EncodedOneByOne:
            return "encoded alone, tagged: the earlier pieces' decoded lengths add up";
        case JoinReading::EncodedAloneEstimated:
            return "encoded alone, estimated: placed where its sound begins";
        case JoinReading::Timestamps:
            return "placed by its own time stamps";
        case JoinReading::NoAudio:
            return "no audio in it: it lasts no time";
    }
    return "";
}

// How an audio piece of --audio was cut, for -v: "cut on the very sample", "3 packets
// of pre-roll, trimmed by the LAME tag".
std::string cutText(const AudioPiece& piece) {
    const std::string packets =
        std::to_string(piece.preRollPackets) + (piece.preRollPackets == 1 ? " packet" : " packets");
    switch (piece.cut) {
        case PieceCut::OnTheSample:
            return "cut on the very sample";
        case PieceCut::TrimFields:
            return packets + " of pre-roll, trimmed by the " + piece.fields;
        case PieceCut::PacketBoundary:
            return piece.preRollPackets > 0 ? "cut on a packet boundary after the plan, " +
                                                  packets + " decoded only to prime the decoder"
                                            : "cut on a packet boundary";
        case PieceCut::ReEncoded:
            return "the frames at the join re-encoded";
    }
    return "";
}

// "--cue 'a.cue', line 4: the sheet names more than one FILE", or "--cue 'a.cue': No
// such file or directory": a sheet that gives no cuts is a bad value, as a bad --at is.
std::string cueSheetProblem(const FailureFacts& facts) {
    std::string where = "--cue '" + facts.path + "'";
    switch (facts.kind) {
        case FailureKind::BadCutSource:
            if (facts.line > 0)
                where += ", line " + std::to_string(facts.line);
            return where + ": " + describeSourceFault(facts);
        case FailureKind::InputNotAFile:
            return where + ": not a regular file";
        default:
            break;
    }
    return where + ": " +
           (facts.systemError != 0 ? std::generic_category().message(facts.systemError)
                                   : describeFailure(facts));
}

// The choices that one INPUT of the command line makes, its folder and prefix derived
// from the INPUT where not given.
SplitChoices choicesOf(const CommandLine& line, std::size_t index) {
    const std::string& input = line.inputs[index];
    SplitChoices choices;
    choices.settings = line.settings;
    choices.settings.inputPath = input;
    if (line.outputFolderGiven)
        choices.settings.outputFolder = completeOutputFolder(line.settings.outputFolder);
    if (!line.outputFolderGiven || !line.namePrefixGiven) {
        // Where the derivation gives nothing the texts stay empty, and the job's own
        // checks refuse them with the window's messages.
        const std::optional<OutputNames> names =
            deriveOutputNamesFromInput(input, currentDirectory());
        if (!line.outputFolderGiven)
            choices.settings.outputFolder = names ? names->folder : std::string();
        if (!line.namePrefixGiven)
            choices.settings.namePrefix = names ? names->prefix : std::string();
    }
    if (!line.cutTimes.empty()) {
        choices.cutSource = CutSource::Times;
        choices.cutTimes = line.cutTimesText;
    } else if (!line.cueSheet.empty()) {
        choices.cutSource = CutSource::CueSheet;
        choices.cueSheet = line.cueSheet;
    } else if (!line.audioParts.empty()) {
        choices.cutSource = CutSource::AudioParts;
        choices.audioParts = line.audioParts;
    } else if (!line.chaptersFile.empty()) {
        choices.cutSource = CutSource::Chapters;
        choices.chaptersFile = line.chaptersFile;
    }
    choices.cutAudio = !line.audioInput.empty();
    choices.audioInput = line.audioInput;
    choices.player = line.player;
    for (std::size_t other = 0; other < line.inputs.size(); ++other) {
        if (other != index)
            choices.otherInputs.push_back(line.inputs[other]);
    }
    return choices;
}

ExitCode exitCodeOf(JobOutcome outcome) {
    switch (outcome) {
        case JobOutcome::Completed:
            return ExitCode::Completed;
        case JobOutcome::Refused:
            return ExitCode::SettingRefused;
        case JobOutcome::Failed:
        case JobOutcome::Cancelled:
            break;
    }
    return ExitCode::JobFailed;
}

// The shell's status for a process a signal ended: what a script expects of a Ctrl-C.
ExitCode exitCodeOfStop(int signal) {
    return signal == SIGINT ? ExitCode::Interrupted : ExitCode::Terminated;
}

/// A result line that never reached standard output (a closed pipe, a full disk) must
/// not pass for success in a script.
ExitCode checkedOutput(ExitCode code, std::ostream& out, std::ostream& err) {
    out.flush();
    if (!out) {
        err << kProgramName << ": cannot write to standard output\n";
        return ExitCode::JobFailed;
    }
    return code;
}

}  // namespace

std::optional<OutputNames> deriveOutputNamesFromInput(
    const std::string& input, const std::filesystem::path& workingDirectory) {
    // Joined as text and never normalised: "lnk/../song.lrc" is in the folder above
    // where lnk points, which only the file system knows, so the folder keeps the "..".
    std::string path = input;
    if (!input.starts_with('/') && !workingDirectory.empty()) {
        std::string folder = utf8FromPath(workingDirectory);
        if (!folder.ends_with('/'))
            folder += '/';
        path = folder + input;
    }
    return deriveOutputNames(path);
}

std::string completeOutputFolder(std::string folder) {
    std::error_code error;
    if (!folder.empty() && !folder.ends_with('/') &&
        std::filesystem::is_directory(pathFromUtf8(folder), error)) {
        folder += '/';
    }
    return folder;
}

ExitCode run(const std::vector<std::string>& args, const ScratchFolderFinder& scratchFolder,
             std::ostream& out, std::ostream& err, bool errIsTerminal) {
    const ParsedArgs parsed = parseArgs(args);
    switch (parsed.request) {
        case Request::ShowHelp:
            out << helpText();
            return checkedOutput(ExitCode::Completed, out, err);
        case Request::ShowVersion:
            out << kProgramName << ' ' << TESMORO_VERSION << '\n';
            return checkedOutput(ExitCode::Completed, out, err);
        case Request::Invalid:
            err << kProgramName << ": " << parsed.error << '\n'
                << usageLine() << '\n'
                << "Try '" << kProgramName << " --help' for more information.\n";
            return ExitCode::BadCommandLine;
        case Request::Split:
            break;
    }

    const CommandLine& line = parsed.commandLine;
    if (!line.cueSheet.empty()) {
        // The job reads the sheet; it is read here first only so that a sheet that gives
        // no cuts is a bad command line, before anything is written.
        try {
            readCueSheet(pathFromUtf8(line.cueSheet), line.cueSheet);
        } catch (const JobFailure& failure) {
            err << kProgramName << ": " << cueSheetProblem(failure.facts()) << '\n';
            return ExitCode::BadCommandLine;
        }
    }

    std::vector<SplitChoices> choices;
    std::vector<SplitSettings> settings;
    for (std::size_t index = 0; index < line.inputs.size(); ++index) {
        choices.push_back(choicesOf(line, index));
        settings.push_back(choices.back().settings);
    }
    // Two INPUTs whose pieces take the same names would replace each other's: the run
    // is refused before the first is split.
    if (const std::optional<OutputClash> clash = findOutputClash(settings)) {
        err << messages::kOutputsClash << '\n'
            << kProgramName << ": '" << line.inputs[clash->first] << "' and '"
            << line.inputs[clash->second] << "' would both write '" << clash->path << "'\n";
        return ExitCode::SettingRefused;
    }

    // Progress is the share of a recording written: only runs that cut one show it.
    StreamJobHost host(scratchFolder, out, err, errIsTerminal && !line.audioInput.empty());
    ExitCode worst = ExitCode::Completed;
    const StopSignals stopSignals;
    FileSet written;
    for (std::size_t index = 0; index < line.inputs.size(); ++index) {
        const std::string& input = line.inputs[index];
        if (StopSignals::received() != 0) {
            err << kProgramName << ": '" << input << "' not split: the run was stopped\n";
            continue;
        }
        host.nameInput(line.inputs.size() > 1 ? input + ": " : std::string());
        const RequestOrRefusal built = buildSplitRequest(choices[index]);
        if (built.refusal) {
            const Refusal& refusal = *built.refusal;
            err << (line.inputs.size() > 1 ? input + ": " : std::string()) << refusal.message
                << '\n'
                << kProgramName << ": " << describeRefusal(refusal.reason)
                << (refusal.cutTimes.kind == CutTimeFault::Kind::None
                        ? std::string()
                        : ": " + describeCutTimeFault(refusal.cutTimes))
                << '\n';
            if (static_cast<int>(ExitCode::SettingRefused) > static_cast<int>(worst))
                worst = ExitCode::SettingRefused;
            continue;
        }

        const JobReport report = SplitJob(host, written).run(built.request);
        host.endProgressLine();
        if (line.verbose) {
            for (const AudioStart& start : report.audioStarts) {
                err << kProgramName << ": '" << start.path << "' starts at "
                    << cutTimeText(start.hundredths) << ", " << readingText(start.reading) << '\n';
            }
            for (const AudioPiece& piece : report.audioCut) {
                err << kProgramName << ": wrote '" << utf8FromPath(piece.path) << "', planned at "
                    << cutTimeText(hundredthsOf(piece.plannedStart)) << ", plays from "
                    << cutTimeText(hundredthsOf(piece.playsFrom)) << ", " << cutText(piece) << '\n';
            }
            for (const WrittenPiece& piece : report.pieces) {
                err << kProgramName << ": wrote '" << utf8FromPath(piece.path) << "', "
                    << piece.lines << (piece.lines == 1 ? " line\n" : " lines\n");
            }
        }
        const ExitCode code = exitCodeOf(report.outcome);
        if (static_cast<int>(code) > static_cast<int>(worst))
            worst = code;
    }
    err.flush();
    const ExitCode code = checkedOutput(worst, out, err);
    // A stop asked for is what a script must see, whatever the split came to.
    if (const int signal = StopSignals::received(); signal != 0)
        return exitCodeOfStop(signal);
    return code;
}

}  // namespace tesmoro::cli
