// The main window: the six settings of a split, the start, exit and About buttons,
// and the maker's three links, over a landscape picture.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls();
    void chooseInputFile();
    void takeDroppedFiles(const QStringList& paths);
    void setWholeInputPath(const QString& path);
    void followInputPath();
    void chooseOutputFolder();
    void startSplit();
    void showAbout();

    Platform& m_platform;
    std::function<std::filesystem::path()> m_scratchDirectory;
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

    QPointer<AboutWindow> m_about;
};

}  // namespace tesmoro::ui
