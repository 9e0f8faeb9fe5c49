/*
 * Runs a program as a child process, with standard input from /dev/null and standard error (plus
 * standard output, unless a separate path is given) written to files in a capture folder. It then
 * waits for the child and returns its exit status with the captured text. A child that cannot
 * redirect or change directory exits with 126; one that cannot be executed exits with 127.
 */
#include "tests/cli/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace tesmoro::cli::testing {

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

/// In the child: points `target` at `file`; exits at once when that is impossible.
void redirect(int target, const char* file, int flags) {
    // The mode applies only when O_CREAT makes a new file; existing capture files are truncated
    // instead.
    const int fd = ::open(file, flags, 0644);
    if (fd < 0 || ::dup2(fd, target) < 0) {
        ::_exit(126);
    }
    ::close(fd);
}

}  // namespace

ProcessResult runProgram(const fs::path& program, const std::vector<std::string>& args,
                         const fs::path& workingDirectory, const fs::path& captureFolder,
                         const fs::path& stdoutPath) {
    const fs::path outFile = stdoutPath.empty() ? captureFolder / "stdout" : stdoutPath;
    const fs::path errFile = captureFolder / "stderr";

    // Everything the child needs is prepared before fork(): after it only async-signal-
    // safe calls are made.
    const std::string programText = program.string();
    const std::string directoryText = workingDirectory.string();
    const std::string outText = outFile.string();
    const std::string errText = errFile.string();
    std::vector<char*> argv;
    // argv points into these strings, so they must outlive the exec; execv does not search PATH,
    // so the program must be a path.
    argv.push_back(const_cast<char*>(programText.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
        redirect(STDOUT_FILENO, outText.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        redirect(STDERR_FILENO, errText.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        if (::chdir(directoryText.c_str()) != 0) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    ProcessResult result;
    if (child < 0) {
        return result;
    }
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // A child ended by a signal leaves exitCode at the result's default.
    if (waited == child && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    // With a caller-chosen stdout path, the output stays in that file and out is left empty.
    if (stdoutPath.empty()) {
        result.out = readAll(outFile);
    }
    result.err = readAll(errFile);
    return result;
}

}  // namespace tesmoro::cli::testing
