/*
 * Records each Platform call in a public list and answers with values the test set beforehand. The
 * file pickers return nextOpenFile, nextOpenFiles or nextFolder unchanged, and ask() takes answers
 * from nextAnswers one by one.
 */
#include "tests/support/fake_platform.h"

namespace tesmoro::ui {

void FakePlatform::showMessage(QWidget* parent, MessageKind kind, const QString& text,
                               const QString& detail) {
    // Visibility is taken now, when the message arrives, not when the test inspects it later.
    messages.append({parent, kind, text, detail, parent != nullptr && parent->isVisible()});
}

int FakePlatform::ask(QWidget* parent, MessageKind kind, const QString& text, const QString& detail,
                      const Choices& choices) {
    questions.append(
        {parent, kind, text, detail, choices, parent != nullptr && parent->isVisible()});
    // Runs before an answer is taken, so the callback may still change nextAnswers for this
    // question.
    if (whileAsked)
        whileAsked();
    const QString answer = nextAnswers.isEmpty() ? QString() : nextAnswers.takeFirst();
    const qsizetype index = choices.labels.indexOf(answer);
    // For example, with nextAnswers {"Save"} and labels {"Cancel", "Save"}, the result is 1; a
    // label that is not found gives choices.defaultIndex.
    return index >= 0 ? static_cast<int>(index) : choices.defaultIndex;
}

QString FakePlatform::chooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                                     const QString& startFolder) {
    openFileRequests.append({parent, title, filter, startFolder});
    return nextOpenFile;
}

QStringList FakePlatform::chooseOpenFiles(QWidget* parent, const QString& title,
                                          const QString& filter, const QString& startFolder) {
    openFileRequests.append({parent, title, filter, startFolder});
    return nextOpenFiles;
}

QString FakePlatform::chooseFolder(QWidget* parent, const QString& prompt,
                                   const QString& startFolder) {
    // The folder picker shares Request: its prompt goes in title and filter stays empty.
    folderRequests.append({parent, prompt, {}, startFolder});
    return nextFolder;
}

void FakePlatform::openUrl(const QUrl& url) {
    openedUrls.append(url);
}

void FakePlatform::quit() {
    ++quitRequests;
}

}  // namespace tesmoro::ui
