// Runs a program as a child process and collects its exit status and both streams:
// optionally as an unprivileged user or under a file-size limit, and optionally held at
// a gate so that several children start at the same moment. Standard input is /dev/null.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tesmoro::testing {

struct ProcessResult {
    int exitCode = -1;              // -1 when the program did not exit normally (a signal)
    bool killedAtDeadline = false;  // still running at the deadline, and killed then
    std::string out;
    std::string err;
};

/// Exit status of a child that could not become the requested user.
inline constexpr int kCouldNotSwitchUser = 125;

struct Launch {
    std::filesystem::path program;
    std::vector<std::string> args;
    std::filesystem::path workingDirectory;
    std::filesystem::path captureFolder;        // receives the files "stdout" and "stderr"
    std::optional<uid_t> user = std::nullopt;   // run with this user and group id
    std::filesystem::path stdoutPath = {};      // instead of capturing, e.g. /dev/full
    std::vector<std::string> environment = {};  // "NAME=value", over the test's own
    std::optional<unsigned long long> fileSizeLimit = std::nullopt;  // bytes, as `ulimit -f`
};

/// Holds children back until release(): each waits for the end of a pipe.
class StartGate {
public:
    StartGate();
    ~StartGate();
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    int waitEnd() const { return m_read; }
    int releaseEnd() const { return m_write; }
    /// Lets every child waiting at the gate go on at once.
    void release();

private:
    int m_read = -1;
    int m_write = -1;
};

/// Starts the program; with a gate, it waits there before exec. Returns the child's id.
pid_t startProgram(const Launch& launch, const StartGate* gate = nullptr);

/// Waits for a child from startProgram() and collects its exit status and streams.
ProcessResult finishProgram(pid_t child, const std::filesystem::path& captureFolder);

/// finishProgram(), but a child still running `deadline` after the call is killed, so a
/// program that blocks where it must not cannot hang the tests.
ProcessResult finishProgramWithin(pid_t child, const std::filesystem::path& captureFolder,
                                  std::chrono::milliseconds deadline);

/// startProgram() and finishProgram() in one.
ProcessResult runProgram(const Launch& launch);

}  // namespace tesmoro::testing
