// Runs one split for the main window: the job on a thread of its own, the progress
// dialog over the window, and the messages the job left, worded for the window.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/split_job.h"
#include "ui/window_job_host.h"

class QWidget;

namespace tesmoro::ui {

class Platform;

class JobRunner : public QObject {
    Q_OBJECT
public:
    /// The progress dialog opens over `window`; `scratchDirectory` is asked only when
    /// the job needs the folder.
    JobRunner(Platform& platform, QWidget& window,
              std::function<std::filesystem::path()> scratchDirectory);

    /// How long a split without a recording runs before its progress dialog shows.
    void setProgressDelay(std::chrono::milliseconds delay) { m_progressDelay = delay; }

    struct Result {
        JobReport report;
        /// What the job told the user, to be shown once it has returned; after a
        /// completed split the detail says how many files were written, and where.
        std::vector<WindowJobHost::Message> messages;
        /// The folder the pieces were written to, with its final separator.
        QString folder;
    };
    /// Runs `request` while the window's events go on, and returns once the job has.
    Result run(const SplitRequest& request);

    bool running() const { return m_host != nullptr; }
    /// Asks a running job to stop; nothing happens when none runs.
    void requestStop();

private:
    Platform& m_platform;
    QWidget& m_window;
    std::function<std::filesystem::path()> m_scratchDirectory;
    std::chrono::milliseconds m_progressDelay{500};
    WindowJobHost* m_host = nullptr;  // the running job's, while it runs
};

}  // namespace tesmoro::ui
