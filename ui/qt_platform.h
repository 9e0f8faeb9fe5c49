// The platform layer on Qt's own message box, file dialogs and desktop services.
#pragma once

#include <memory>

#include "ui/platform.h"

class QMessageBox;

namespace tesmoro::ui {

class QtPlatform final : public Platform {
public:
    void showMessage(QWidget* parent, MessageKind kind, const QString& text,
                     const QString& detail) override;
    int ask(QWidget* parent, MessageKind kind, const QString& text, const QString& detail,
            const Choices& choices) override;
    QString chooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                           const QString& startFolder) override;
    QStringList chooseOpenFiles(QWidget* parent, const QString& title, const QString& filter,
                                const QString& startFolder) override;
    QString chooseFolder(QWidget* parent, const QString& prompt,
                         const QString& startFolder) override;
    void openUrl(const QUrl& url) override;
    void quit() override;
};

/// Least width of a message box in logical pixels: room for the caption "Tesmoro" in
/// the title bar beside its buttons.
inline constexpr int kMessageBoxMinimumWidth = 240;

/// The box showMessage() runs, built but not shown: the caption, the icon, the text, the
/// detail (a DetailView named "Detail") under it, one OK button that has the focus.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, MessageKind kind, const QString& text,
                                            const QString& detail);

/// The box ask() runs, built but not shown: as makeMessageBox() makes it, with the
/// buttons of `choices` in place of OK; the default one has the focus.
std::unique_ptr<QMessageBox> makeQuestionBox(QWidget* parent, MessageKind kind, const QString& text,
                                             const QString& detail, const Choices& choices);

}  // namespace tesmoro::ui
