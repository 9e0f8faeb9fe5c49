// The split job's view of the main window: its messages go to the platform's message
// box, over the window. A job run on another thread has its messages held, and the
// window shows them once the job has returned.
#pragma once

#include <QString>
#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/job_host.h"

class QWidget;

namespace tesmoro::ui {

class Platform;

class WindowJobHost final : public JobHost {
public:
    /// `scratchDirectory` is asked only when the job needs the folder, so a refused
    /// split makes no folder.
    WindowJobHost(Platform& platform, QWidget& mainWindow,
                  std::function<std::filesystem::path()> scratchDirectory);

    void showMessage(MessageKind kind, const std::string& text) override;
    void showRefusal(const std::string& text, RefusalReason reason) override;
    void showFailure(const std::string& text, const FailureFacts& facts) override;
    std::filesystem::path scratchDirectory() const override;
    /// Keeps the share done for the window to read, and tells the job to stop once
    /// requestStop() was called. Safe from any thread.
    bool progress(double done) override;

    struct Message {
        MessageKind kind;
        QString text;
        QString detail;
    };
    /// From now on messages are kept, not shown, until takeHeldMessages().
    void holdMessages() { m_holding = true; }
    std::vector<Message> takeHeldMessages();
    void requestStop() { m_stop = true; }
    double shareDone() const { return m_done; }

private:
    void show(MessageKind kind, const QString& text, const QString& detail);

    Platform& m_platform;
    QWidget& m_mainWindow;
    std::function<std::filesystem::path()> m_scratchDirectory;
    bool m_holding = false;
    std::vector<Message> m_held;
    std::atomic<bool> m_stop = false;
    std::atomic<double> m_done = 0;
};

}  // namespace tesmoro::ui
