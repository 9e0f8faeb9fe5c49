#include "cli/run.h"

#include <cstdint>
#include <system_error>

#include "cli/failure_text.h"
#include "cli/parse_args.h"
#include "engine/entry_table.h"
#include "engine/job_host.h"
#include "engine/split_job.h"
#include "engine/text_file.h"
#include "tesmoro_config.h"

namespace tesmoro::cli {

namespace {

constexpr const char* kProgramName = "tesmoro-split";

/// The job's host on a terminal: information to standard output, warnings to standard
/// error. There is no window to close, and ending the program is simply returning
/// from run() once the job is back.
class StreamJobHost : public JobHost {
public:
    StreamJobHost(const ScratchFolderFinder& scratchFolder, std::ostream& out, std::ostream& err)
        : m_scratchFolder(scratchFolder), m_out(out), m_err(err) {}

    void showMessage(MessageKind kind, const std::string& text) override {
        std::ostream& stream = kind == MessageKind::Information ? m_out : m_err;
        stream << text << '\n';
    }
    void showFailure(const std::string& text, const FailureFacts& facts) override {
        m_err << text << '\n' << kProgramName << ": " << describeFailure(facts) << '\n';
    }
    void closeMainWindow() override {}
    void endProgram() override { m_endRequested = true; }
    std::filesystem::path scratchDirectory() const override {
        if (!m_scratchDirectory) {
            m_scratchDirectory = m_scratchFolder();
        }
        return *m_scratchDirectory;
    }

    bool endRequested() const { return m_endRequested; }

private:
    const ScratchFolderFinder& m_scratchFolder;
    std::ostream& m_out;
    std::ostream& m_err;
    mutable std::optional<std::filesystem::path> m_scratchDirectory;
    bool m_endRequested = false;
};

std::filesystem::path currentDirectory() {
    std::error_code error;
    std::filesystem::path directory = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : directory;
}

ExitCode exitCodeOf(JobOutcome outcome) {
    switch (outcome) {
        case JobOutcome::Completed:
            return ExitCode::Completed;
        case JobOutcome::Refused:
            return ExitCode::SettingRefused;
        case JobOutcome::Failed:
            break;
    }
    return ExitCode::JobFailed;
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
             std::ostream& out, std::ostream& err) {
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

    SplitSettings settings = parsed.commandLine.settings;
    if (parsed.commandLine.outputFolderGiven) {
        settings.outputFolder = completeOutputFolder(settings.outputFolder);
    }
    if (!parsed.commandLine.outputFolderGiven || !parsed.commandLine.namePrefixGiven) {
        // Where the derivation gives nothing the texts stay empty, and the job's own
        // checks refuse them with the window's messages.
        const std::optional<OutputNames> names =
            deriveOutputNamesFromInput(settings.inputPath, currentDirectory());
        if (!parsed.commandLine.outputFolderGiven) {
            settings.outputFolder = names ? names->folder : std::string();
        }
        if (!parsed.commandLine.namePrefixGiven) {
            settings.namePrefix = names ? names->prefix : std::string();
        }
    }

    StreamJobHost host(scratchFolder, out, err);
    EntryTable table;
    std::int16_t segmentNumber = 1;
    const JobOutcome outcome = SplitJob(host).run(settings, table, segmentNumber);
    err.flush();
    return checkedOutput(exitCodeOf(outcome), out, err);
}

}  // namespace tesmoro::cli
