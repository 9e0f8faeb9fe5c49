/*
 * Every message, refusal and failure goes through show(), which either keeps it for later or shows
 * it over the main window at once; progress() records the share done and answers whether the job
 * may go on.
 */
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

void WindowJobHost::show(MessageKind kind, const QString& text, const QString& detail) {
    // While holding, each message is appended to m_held in arrival order and nothing reaches the
    // platform until takeHeldMessages() hands them back.
    if (m_holding) {
        m_held.push_back({kind, text, detail});
        return;
    }
    m_platform.showMessage(&m_mainWindow, kind, text, detail);
}

void WindowJobHost::showMessage(MessageKind kind, const std::string& text) {
    show(kind, QString::fromStdString(text), {});
}

void WindowJobHost::showFailure(const std::string& text, const FailureFacts& facts) {
    // Failures and refusals always appear as warnings, with the described reason as the detail
    // text.
    show(MessageKind::Warning, QString::fromStdString(text), describeFailure(facts));
}

void WindowJobHost::showRefusal(const std::string& text, RefusalReason reason) {
    show(MessageKind::Warning, QString::fromStdString(text), describeRefusal(reason));
}

bool WindowJobHost::progress(double done) {
    m_done = done;
    // Returns false once requestStop() has set m_stop.
    return !m_stop;
}

std::vector<WindowJobHost::Message> WindowJobHost::takeHeldMessages() {
    // std::exchange leaves m_held empty; holding itself stays on, so later messages are still
    // kept.
    return std::exchange(m_held, {});
}

std::filesystem::path WindowJobHost::scratchDirectory() const {
    // The stored function runs on each call, never at construction.
    return m_scratchDirectory();
}

}  // namespace tesmoro::ui
