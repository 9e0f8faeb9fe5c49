#include "tests/support/fake_platform.h"

namespace tesmoro::ui {

void FakePlatform::showMessage(QWidget* parent, MessageKind kind, const QString& text) {
    messages.append({parent, kind, text, parent != nullptr && parent->isVisible()});
}

QString FakePlatform::chooseOpenFile(QWidget* parent, const QString& title, const QString& filter) {
    openFileRequests.append({parent, title, filter});
    return nextOpenFile;
}

QString FakePlatform::chooseFolder(QWidget* parent, const QString& prompt) {
    folderRequests.append({parent, prompt, {}});
    return nextFolder;
}

void FakePlatform::openUrl(const QUrl& url) {
    openedUrls.append(url);
}

void FakePlatform::quit() {
    ++quitRequests;
}

}  // namespace tesmoro::ui
