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
        case JoinReading::EncodedOneByOne:
            return "encoded one by one: the earlier pieces' decoded lengths add up";
        case JoinReading::Timestamps:
            return "placed by its own time stamps";
        case JoinReading::NoAudio:
            return "no audio in it: it lasts no time";
    }
    return "";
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
    SplitRequest request;
    if (!line.cutTimes.empty()) {
        request.cutSource = CutSource::Times;
        request.cutTimes = line.cutTimes;
    } else if (!line.cueSheet.empty()) {
        // A sheet that gives no cuts is a bad value on the command line, as a bad --at is.
        const CueSheetReading sheet = readCueSheet(pathFromUtf8(line.cueSheet));
        if (!sheet.error.empty()) {
            err << kProgramName << ": --cue '" << line.cueSheet << "'"
                << (sheet.line > 0 ? ", line " + std::to_string(sheet.line) : std::string()) << ": "
                << sheet.error << '\n';
            return ExitCode::BadCommandLine;
        }
        request.cutSource = CutSource::Times;
        request.cutTimes = sheet.cuts;
    } else if (!line.audioPieces.empty()) {
        request.cutSource = CutSource::AudioPieces;
        request.audioPieces = line.audioPieces;
    } else if (!line.chaptersFile.empty()) {
        request.cutSource = CutSource::Chapters;
        request.chaptersFile = line.chaptersFile;
    }

    request.player = line.player;
    request.audioInput = line.audioInput;
    // Progress is the share of a recording written: only runs that cut one show it.
    StreamJobHost host(scratchFolder, out, err, errIsTerminal && !line.audioInput.empty());
    ExitCode worst = ExitCode::Completed;
    const StopSignals stopSignals;
    for (const std::string& input : line.inputs) {
        if (StopSignals::received() != 0) {
            err << kProgramName << ": '" << input << "' not split: the run was stopped\n";
            continue;
        }
        request.settings = line.settings;
        request.settings.inputPath = input;
        if (line.outputFolderGiven)
            request.settings.outputFolder = completeOutputFolder(line.settings.outputFolder);
        if (!line.outputFolderGiven || !line.namePrefixGiven) {
            // Where the derivation gives nothing the texts stay empty, and the job's own
            // checks refuse them with the window's messages.
            const std::optional<OutputNames> names =
                deriveOutputNamesFromInput(input, currentDirectory());
            if (!line.outputFolderGiven)
                request.settings.outputFolder = names ? names->folder : std::string();
            if (!line.namePrefixGiven)
                request.settings.namePrefix = names ? names->prefix : std::string();
        }
        request.protectedInputs.clear();
        for (const std::string& other : line.inputs) {
            if (&other != &input)
                request.protectedInputs.push_back(other);
        }
        // The recordings read for the cuts are inputs as well.
        request.protectedInputs.insert(request.protectedInputs.end(), line.audioPieces.begin(),
                                       line.audioPieces.end());
        if (!line.chaptersFile.empty())
            request.protectedInputs.push_back(line.chaptersFile);
        host.nameInput(line.inputs.size() > 1 ? input + ": " : std::string());

        const JobReport report = SplitJob(host).run(request);
        host.endProgressLine();
        if (line.verbose) {
            for (const AudioStart& start : report.audioStarts) {
                err << kProgramName << ": '" << start.path << "' starts at "
                    << cutTimeText(start.hundredths) << ", " << readingText(start.reading) << '\n';
            }
            for (const std::filesystem::path& piece : report.audioPieces)
                err << kProgramName << ": wrote '" << utf8FromPath(piece) << "'\n";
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
