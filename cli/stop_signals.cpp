#include "cli/stop_signals.h"

namespace tesmoro::cli {

namespace {

// Set by the handler only; the job reads it in its progress calls on the same thread.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void noteStop(int signal) {
    g_stopSignal = signal;
}

// Notes the signal from now on, keeping what was there in `previous`.
void catchSignal(int signal, struct sigaction& previous) {
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = noteStop;
    ::sigemptyset(&action.sa_mask);
    // Writes under way go on (a message must not fail for it), and the next signal
    // finds the default again, so a second Ctrl-C ends a stop that takes too long.
    action.sa_flags = static_cast<int>(static_cast<unsigned>(SA_RESTART | SA_RESETHAND));
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

StopSignals::StopSignals() {
    g_stopSignal = 0;
    catchSignal(SIGINT, m_previousInterrupt);
    catchSignal(SIGTERM, m_previousTermination);
}

StopSignals::~StopSignals() {
    ::sigaction(SIGINT, &m_previousInterrupt, nullptr);
    ::sigaction(SIGTERM, &m_previousTermination, nullptr);
}

int StopSignals::received() {
    return g_stopSignal;
}

}  // namespace tesmoro::cli
