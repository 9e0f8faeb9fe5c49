// One run of tesmoro-split: reads the command line, fills in the output folder and
// prefix from INPUT where they were not given, runs the split job and turns its
// outcome into an exit code.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/output_naming.h"

namespace tesmoro::cli {

enum class ExitCode : int {
    Completed = 0,        // the split is done; the success line went to standard output
    JobFailed = 1,        // the split failed (or its outcome could not be written out)
    SettingRefused = 2,   // a settings check refused the values; nothing was touched
    BadCommandLine = 64,  // EX_USAGE of <sysexits.h>: unknown option, missing value, ...
    Interrupted = 130,    // SIGINT (Ctrl-C) stopped the split: 128 + 2, as a shell reports it
    Terminated = 143,     // SIGTERM stopped the split: 128 + 15
};

/// Finds the folder for the scratch files. Only called once the job needs it, so a run
/// that ends early never creates a per-user scratch folder.
using ScratchFolderFinder = std::function<std::filesystem::path()>;

/// Output folder and prefix for `input` made absolute: `workingDirectory`, one "/" and
/// `input`, with no "." or ".." taken out, since a ".." after a symbolic link leads
/// where only the file system can tell ("./a.lrc" in /w gives "/w/./" and "a"). Empty
/// when the derivation gives nothing; a relative `input` stays relative when
/// `workingDirectory` is empty.
std::optional<OutputNames> deriveOutputNamesFromInput(
    const std::string& input, const std::filesystem::path& workingDirectory);

/// The -o value with a "/" added when it names an existing folder without ending in one
/// ("out" gives "out/"); any other value is the start of every output path, as given.
std::string completeOutputFolder(std::string folder);

/// Runs tesmoro-split with `args` (without the program name). The success line and
/// --help/--version go to `out`; the job's other messages and command-line errors go
/// to `err`, one line each. When `errIsTerminal`, the share of a recording written by
/// --audio also shows on `err`, on a line of its own rewritten in place. While the
/// inputs are split, SIGINT and SIGTERM stop the split under way (see StopSignals) and
/// leave the inputs after it unsplit.
ExitCode run(const std::vector<std::string>& args, const ScratchFolderFinder& scratchFolder,
             std::ostream& out, std::ostream& err, bool errIsTerminal = false);

}  // namespace tesmoro::cli
