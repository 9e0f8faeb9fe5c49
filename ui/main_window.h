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
    void takeDroppedAudio(const QStringList& audio);
    void askAboutDroppedAudio(const QString& file);
    void takeDroppedFolder(const QStringList& paths);
    void setWholeInputPath(const QString& path);
    void followInputPath();
    void chooseOutputFolder();
    void completeOutputFolder();
    void startSplit();
    void showCompletion(const WindowJobHost::Message& message, const QString& folder);
    void showAbout();
    void takeOptions(const SplitOptions& options);
    void followOptions();

    Platform& m_platform;
    QPixmap m_background;

    QLineEdit* m_text1 = nullptr;              // the input LRC file's path box
    QPushButton* m_cmdFile1 = nullptr;         // picks the input file
    QLineEdit* m_txtSavePath = nullptr;        // the output folder box
    QPushButton* m_cmdSavePath = nullptr;      // picks the output folder
    QLineEdit* m_txtNamePrefix = nullptr;      // the pieces' name prefix box
    QLineEdit* m_txtHour = nullptr;            // the piece length's hours box
    QLineEdit* m_txtMin = nullptr;             // its minutes box
    QLineEdit* m_txtSec = nullptr;             // its seconds box
    QPushButton* m_cmdStart = nullptr;         // starts the split
    QPushButton* m_command1 = nullptr;         // opens the about window
    QPushButton* m_cmdExit = nullptr;          // closes the window
    ClickableLabel* m_lblEmail = nullptr;      // the support mail link
    ClickableLabel* m_lblCopyright = nullptr;  // the home page link
    ClickableLabel* m_lblAD = nullptr;         // the download page link

    QPushButton* m_cmdOptions = nullptr;         // opens the options window
    QPushButton* m_cmdOptionsSummary = nullptr;  // the choices' summary; opens the options too

    QPointer<AboutWindow> m_about;
    QPointer<QWidget> m_optionsWindow;
    SplitOptions m_options;
    JobRunner m_jobRunner;
    bool m_closeAfterJob = false;  // the close question was answered 停止
};

}  // namespace tesmoro::ui
