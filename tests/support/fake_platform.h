// A Platform for window tests: records every call and answers the pickers with what
// the test set beforehand, so no dialog or message box ever opens.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "ui/platform.h"

namespace tesmoro::ui {

class FakePlatform final : public Platform {
public:
    struct Message {
        QPointer<QWidget> parent;
        MessageKind kind;
        QString text;
        QString detail;      // empty when the message has none
        bool parentVisible;  // whether the window still showed when the message came
    };
    struct Request {
        QPointer<QWidget> parent;
        QString title;        // dialog title, or the folder picker's prompt
        QString filter;       // empty for the folder picker
        QString startFolder;  // where the dialog or picker opens
    };

    struct Question {
        QPointer<QWidget> parent;
        MessageKind kind;
        QString text;
        QString detail;
        Choices choices;
        bool parentVisible;
    };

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

    // Answers of the next open-file dialog and folder picker; "" is a cancel.
    QString nextOpenFile;
    QString nextFolder;
    QStringList nextOpenFiles;  // the next several-files dialog; empty is a cancel

    // Labels of the buttons the next questions are answered with, first first; a
    // question with none left, or whose label is not among its buttons, gets its
    // default button. `whileAsked` runs inside each question, as a modal loop would
    // run the window's events.
    QStringList nextAnswers;
    std::function<void()> whileAsked;

    QList<Message> messages;
    QList<Question> questions;
    QList<Request> openFileRequests;
    QList<Request> folderRequests;
    QList<QUrl> openedUrls;
    int quitRequests = 0;
};

}  // namespace tesmoro::ui
