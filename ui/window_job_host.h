// The split job's view of the main window: its messages go to the platform's message
// box, over the window.
#pragma once

#include <filesystem>
#include <functional>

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

private:
    Platform& m_platform;
    QWidget& m_mainWindow;
    std::function<std::filesystem::path()> m_scratchDirectory;
};

}  // namespace tesmoro::ui
