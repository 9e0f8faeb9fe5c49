// The main window: the six settings of a split, the start, exit and About buttons,
// and the maker's three links, over a landscape picture.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>

#include "ui/job_runner.h"
#include "ui/split_options.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tesmoro::ui {

class AboutWindow;
class ClickableLabel;
class Platform;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    /// `scratchDirectory` tells, when a split starts, where it keeps its scratch files
    /// (asked only then, so that no folder is made for a window that never splits).
    MainWindow(Platform& platform, std::function<std::filesystem::path()> scratchDirectory,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    /// How long a split without a recording runs before its progress dialog shows.
    void setProgressDelay(std::chrono::milliseconds delay) { m_jobRunner.setProgressDelay(delay); }

    /// Opens the options window (one at a time); OK keeps its choices.
    void showOptions();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void chooseInputFile();
    void takeDroppedFiles(const QStringList& paths);
    void setWholeInputPath(const QString& path);
    void followInputPath();
    void chooseOutputFolder();
    void startSplit();
    void showAbout();
    void takeOptions(const SplitOptions& options);
    void followOptions();

    Platform& m_platform;
    QPixmap m_background;

    QLineEdit* m_text1 = nullptr;
    QPushButton* m_cmdFile1 = nullptr;
    QLineEdit* m_txtSavePath = nullptr;
    QPushButton* m_cmdSavePath = nullptr;
    QLineEdit* m_txtNamePrefix = nullptr;
    QLineEdit* m_txtHour = nullptr;
    QLineEdit* m_txtMin = nullptr;
    QLineEdit* m_txtSec = nullptr;
    QPushButton* m_cmdStart = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_cmdExit = nullptr;
    ClickableLabel* m_lblEmail = nullptr;
    ClickableLabel* m_lblCopyright = nullptr;
    ClickableLabel* m_lblAD = nullptr;

    QPushButton* m_cmdOptions = nullptr;
    QPushButton* m_cmdOptionsSummary = nullptr;

    QPointer<AboutWindow> m_about;
    QPointer<QWidget> m_optionsWindow;
    SplitOptions m_options;
    JobRunner m_jobRunner;
};

}  // namespace tesmoro::ui
