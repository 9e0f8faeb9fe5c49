// The platform layer on Qt's own message box, file dialogs and desktop services.
#pragma once

#include "ui/platform.h"

namespace tesmoro::ui {

class QtPlatform final : public Platform {
public:
    void showMessage(QWidget* parent, MessageKind kind, const QString& text) override;
    QString chooseOpenFile(QWidget* parent, const QString& title, const QString& filter) override;
    QString chooseFolder(QWidget* parent, const QString& prompt) override;
    void openUrl(const QUrl& url) override;
    void quit() override;
};

}  // namespace tesmoro::ui
