// Starts the window program: Qt's Chinese texts, the font fallbacks, and the main window.
#include <QApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include "engine/scratch_files.h"
#include "engine/split_job.h"
#include "engine/text_file.h"
#include "tesmoro_config.h"
#include "ui/fonts.h"
#include "ui/main_window.h"
#include "ui/qt_platform.h"

int main(int argc, char* argv[]) {
    tesmoro::failWritesPastTheSizeLimit();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velkarn"));
    QCoreApplication::setApplicationName(QStringLiteral("Tesmoro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESMORO_VERSION));

    // The windows speak Chinese whatever the desktop's language, so Qt's own buttons
    // (the message box's 确定) must too.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTexts);
    }
    tesmoro::ui::registerFontSubstitutions();

    tesmoro::ui::QtPlatform platform;
    // The system's word on where the program lives, as the command line takes it: Qt
    // would guess from the command's name and the current folder without /proc.
    const auto scratch = [] {
        return tesmoro::chooseScratchDirectory(tesmoro::executableDirectory());
    };
    QPointer<tesmoro::ui::MainWindow> window = new tesmoro::ui::MainWindow(platform, scratch);
    window->show();
    window->activateWindow();
    const int code = QApplication::exec();
    // A split ends the loop before the closed window's deferred deletion has run.
    delete window;
    return code;
}
