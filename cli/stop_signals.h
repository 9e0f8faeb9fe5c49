// Ctrl-C (SIGINT) and SIGTERM while tesmoro-split runs ask the split to stop, as the
// window's stop does: the piece under way and the scratch files go, finished pieces
// stay. A second such signal ends the program at once, the usual way.
#pragma once

#include <csignal>

namespace tesmoro::cli {

/// While it lives, SIGINT and SIGTERM only note that a stop was asked; a signal that
/// was ignored when it was made (a job started with `nohup`, or in the background of
/// a shell without job control) stays ignored. The dispositions found are put back
/// when it ends.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    /// The signal that asked for a stop since the last StopSignals was made, or 0.
    static int received();

private:
    struct sigaction m_previousInterrupt {};
    struct sigaction m_previousTermination {};
};

}  // namespace tesmoro::cli
