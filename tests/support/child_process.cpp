#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

extern char** environ;

namespace tesmoro::testing {

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

/// In the child: points `target` at `file`; exits at once when that is impossible.
void redirect(int target, const char* file, int flags) {
    const int fd = ::open(file, flags, 0644);
    if (fd < 0 || ::dup2(fd, target) < 0)
        ::_exit(126);
    ::close(fd);
}

}  // namespace

StartGate::StartGate() {
    int ends[2] = {-1, -1};
    // Close-on-exec, so the programs themselves never hold the gate open.
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        m_read = ends[0];
        m_write = ends[1];
    }
}

StartGate::~StartGate() {
    release();
    if (m_read >= 0)
        ::close(m_read);
}

void StartGate::release() {
    if (m_write >= 0) {
        ::close(m_write);
        m_write = -1;
    }
}

pid_t startProgram(const Launch& launch, const StartGate* gate) {
    // Everything the child needs is prepared before fork(): after it only async-signal-
    // safe calls are made.
    const std::string programText = launch.program.string();
    const std::string directoryText = launch.workingDirectory.string();
    const std::string outText =
        (launch.stdoutPath.empty() ? launch.captureFolder / "stdout" : launch.stdoutPath).string();
    const std::string errText = (launch.captureFolder / "stderr").string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programText.c_str()));
    for (const std::string& arg : launch.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The test's environment with the launch's entries over it.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        bool replaced = false;
        for (const std::string& own : launch.environment) {
            const std::size_t equals = own.find('=');
            replaced = replaced || text.substr(0, text.find('=')) == own.substr(0, equals);
        }
        if (!replaced)
            environment.emplace_back(text);
    }
    environment.insert(environment.end(), launch.environment.begin(), launch.environment.end());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int waitEnd = gate != nullptr ? gate->waitEnd() : -1;
    rlimit fileSize{};
    if (launch.fileSizeLimit)
        fileSize.rlim_cur = fileSize.rlim_max = static_cast<rlim_t>(*launch.fileSizeLimit);
    const int releaseEnd = gate != nullptr ? gate->releaseEnd() : -1;

    const pid_t child = ::fork();
    if (child != 0)
        return child;

    redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
    redirect(STDOUT_FILENO, outText.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    redirect(STDERR_FILENO, errText.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    if (waitEnd >= 0) {
        // The gate opens when every copy of its write end is closed: ours here, the
        // parent's in release(), and those of the other children likewise.
        ::close(releaseEnd);
        char byte = 0;
        while (::read(waitEnd, &byte, 1) < 0 && errno == EINTR) {
        }
    }
    if (launch.user) {
        const gid_t group = static_cast<gid_t>(*launch.user);
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(*launch.user) != 0)
            ::_exit(kCouldNotSwitchUser);
    }
    if (::chdir(directoryText.c_str()) != 0)
        ::_exit(126);
    // Last, so that the streams above were opened without it; it holds for their writes.
    if (launch.fileSizeLimit && ::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
        ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

ProcessResult finishProgram(pid_t child, const fs::path& captureFolder) {
    ProcessResult result;
    if (child < 0)
        return result;
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = readAll(captureFolder / "stdout");
    result.err = readAll(captureFolder / "stderr");
    return result;
}

ProcessResult finishProgramWithin(pid_t child, const fs::path& captureFolder,
                                  std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    bool killed = false;
    // Looks without reaping, so that finishProgram() still collects the exit status.
    const auto exited = [child] {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
               info.si_pid != 0;
    };
    if (child > 0) {
        while (!exited() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!exited()) {
            ::kill(child, SIGKILL);
            killed = true;
        }
    }
    ProcessResult result = finishProgram(child, captureFolder);
    result.killedAtDeadline = killed;
    return result;
}

ProcessResult runProgram(const Launch& launch) {
    return finishProgram(startProgram(launch), launch.captureFolder);
}

}  // namespace tesmoro::testing
