#include "ui/qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "engine/messages.h"

namespace tesmoro::ui {

void QtPlatform::showMessage(QWidget* parent, MessageKind kind, const QString& text) {
    const QMessageBox::Icon icon =
        kind == MessageKind::Warning ? QMessageBox::Warning : QMessageBox::Information;
    QMessageBox box(icon, QString::fromUtf8(messages::kProgramTitle), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

QString QtPlatform::chooseOpenFile(QWidget* parent, const QString& title, const QString& filter) {
    return QDir::toNativeSeparators(QFileDialog::getOpenFileName(parent, title, {}, filter));
}

QString QtPlatform::chooseFolder(QWidget* parent, const QString& prompt) {
    return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(parent, prompt));
}

void QtPlatform::openUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

void QtPlatform::quit() {
    // Closing first lets every window go the ordinary way; the loop then ends even if
    // a window had outlived the others.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

}  // namespace tesmoro::ui
