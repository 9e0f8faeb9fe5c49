#include "ui/window_job_host.h"

#include <QString>
#include <QWidget>
#include <utility>

#include "ui/failure_detail.h"
#include "ui/platform.h"

namespace tesmoro::ui {

WindowJobHost::WindowJobHost(Platform& platform, QWidget& mainWindow,
                             std::function<std::filesystem::path()> scratchDirectory)
    : m_platform(platform),
      m_mainWindow(mainWindow),
      m_scratchDirectory(std::move(scratchDirectory)) {}

void WindowJobHost::showMessage(MessageKind kind, const std::string& text) {
    m_platform.showMessage(&m_mainWindow, kind, QString::fromStdString(text), {});
}

void WindowJobHost::showFailure(const std::string& text, const FailureFacts& facts) {
    m_platform.showMessage(&m_mainWindow, MessageKind::Warning, QString::fromStdString(text),
                           describeFailure(facts));
}

void WindowJobHost::showRefusal(const std::string& text, RefusalReason reason) {
    m_platform.showMessage(&m_mainWindow, MessageKind::Warning, QString::fromStdString(text),
                           describeRefusal(reason));
}

std::filesystem::path WindowJobHost::scratchDirectory() const {
    return m_scratchDirectory();
}

}  // namespace tesmoro::ui
