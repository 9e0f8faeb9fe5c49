#include "ui/job_runner.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "engine/messages.h"
#include "ui/input_blocker.h"

namespace tesmoro::ui {

namespace {

// The share done, on the dialog's scale of 0 to 1000.
int dialogValue(const WindowJobHost& host) {
    return static_cast<int>(host.shareDone() * 1000);
}

QProgressDialog* makeProgressDialog(QWidget& window, WindowJobHost& host) {
    auto* dialog = new QProgressDialog(QStringLiteral("正在分割..."), QStringLiteral("取消"), 0,
                                       1000, &window);
    dialog->setObjectName(QStringLiteral("ProgressDialog"));
    dialog->setWindowTitle(QString::fromUtf8(messages::kProgramTitle));
    dialog->setAccessibleName(QStringLiteral("分割进度"));
    // The bar is what a screen reader reads the share from; it needs a name of its own.
    // It is the dialog's own, which holds the range.
    if (auto* bar = dialog->findChild<QProgressBar*>())
        bar->setAccessibleName(QStringLiteral("分割进度"));
    // Not modal: a modal dialog would keep the window's close button from reaching it.
    // The runner blocks the window's input instead.
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setValue(dialogValue(host));
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [&host] { host.requestStop(); });
    return dialog;
}

// The folder the pieces are really in, with its final separator. The output text is a
// start that each file name follows, so a text without its separator ("/m/out") puts
// the pieces in the folder above it ("/m/outsong1.lrc").
QString piecesFolder(const JobReport& report, const SplitRequest& request) {
    if (report.pieces.empty())
        return QString::fromStdString(request.settings.outputFolder);
    const QString first = QFile::decodeName(report.pieces.front().path.c_str());
    QString folder = QDir::toNativeSeparators(QFileInfo(first).absolutePath());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

QString completionDetail(const JobReport& report, const SplitRequest& request) {
    const QString folder = piecesFolder(report, request);
    return report.audioPieces.empty()
               ? QStringLiteral("已写入 %1 个文件，位于 %2").arg(report.pieces.size()).arg(folder)
               : QStringLiteral("已写入 %1 个歌词文件和 %2 个音频文件，位于 %3")
                     .arg(report.pieces.size())
                     .arg(report.audioPieces.size())
                     .arg(folder);
}

}  // namespace

JobRunner::JobRunner(Platform& platform, QWidget& window,
                     std::function<std::filesystem::path()> scratchDirectory)
    : m_platform(platform), m_window(window), m_scratchDirectory(std::move(scratchDirectory)) {}

void JobRunner::requestStop() {
    if (m_host)
        m_host->requestStop();
}

// The job runs on a thread of its own, so that the window keeps drawing and the user can
// stop it. Its messages are held until it has returned; a split still running after the
// delay, or one that cuts a recording, shows a progress dialog.
JobRunner::Result JobRunner::run(const SplitRequest& request) {
    WindowJobHost host(m_platform, m_window, m_scratchDirectory);
    host.holdMessages();
    Result result;
    QEventLoop loop;
    QThread* thread = QThread::create(
        [&host, &request, &result] { result.report = SplitJob(host).run(request); });
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);

    QPointer<QProgressDialog> dialog;
    const bool audioWork =
        !request.audioInput.empty() || !request.audioParts.empty() || !request.chaptersFile.empty();
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QTimer followTimer;
    connect(&showTimer, &QTimer::timeout, this, [this, &dialog, &host, &followTimer] {
        dialog = makeProgressDialog(m_window, host);
        dialog->show();
        followTimer.start(100);
    });
    connect(&followTimer, &QTimer::timeout, this, [&dialog, &host] {
        if (dialog)
            dialog->setValue(dialogValue(host));
    });
    m_host = &host;
    const InputBlocker blocker(m_window);
    showTimer.start(audioWork ? std::chrono::milliseconds(0) : m_progressDelay);
    thread->start();
    if (!thread->isFinished())
        loop.exec();
    thread->wait();
    delete thread;
    showTimer.stop();
    followTimer.stop();
    delete dialog;
    m_host = nullptr;

    result.messages = host.takeHeldMessages();
    result.folder = piecesFolder(result.report, request);
    // The job's last word is the message of its outcome; after a completed split it is
    // the completion, which says how many files were written, and where.
    if (result.report.outcome == JobOutcome::Completed && !result.messages.empty())
        result.messages.back().detail = completionDetail(result.report, request);
    return result;
}

}  // namespace tesmoro::ui
