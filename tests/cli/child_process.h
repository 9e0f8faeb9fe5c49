// Runs a program as a child process and collects its exit status and both streams.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tesmoro::cli::testing {

struct ProcessResult {
    int exitCode = -1;  // -1 when the program did not exit normally (a signal, no exec)
    std::string out;
    std::string err;
};

/// Runs `program` with `args` in `workingDirectory`. Standard output goes to
/// `stdoutPath` when given (for example /dev/full), otherwise it is collected; both
/// streams pass through files in `captureFolder`. Standard input is /dev/null.
ProcessResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workingDirectory,
                         const std::filesystem::path& captureFolder,
                         const std::filesystem::path& stdoutPath = {});

}  // namespace tesmoro::cli::testing
