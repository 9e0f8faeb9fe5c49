// The system services the windows use: message box and question, file and folder pickers, the
// shell's "open", and ending the program. Tests replace it with a recording fake.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include "engine/job_host.h"

class QWidget;

namespace tesmoro::ui {

/// The buttons of a question, left to right, with the one Enter presses and the one
/// that Esc and the title bar's close button stand for.
struct Choices {
    QStringList labels;
    int defaultIndex = 0;
    int escapeIndex = 0;
};

class Platform {
public:
    virtual ~Platform() = default;
    /// Modal message with one OK button and the caption "Tesmoro"; returns after OK.
    /// A non-empty `detail` stands under the message as text to select and copy.
    virtual void showMessage(QWidget* parent, MessageKind kind, const QString& text,
                             const QString& detail) = 0;
    /// Modal message with the buttons of `choices` and the caption "Tesmoro"; returns
    /// the index of the button the user chose. `detail` is shown as by showMessage().
    virtual int ask(QWidget* parent, MessageKind kind, const QString& text, const QString& detail,
                    const Choices& choices) = 0;
    /// Full path of the chosen file, or "" when cancelled. `filter` reads "Text (*.ext)";
    /// the dialog opens in `startFolder`.
    virtual QString chooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& startFolder) = 0;
    /// Full paths of the chosen files, in the order the dialog gives them; empty when
    /// cancelled.
    virtual QStringList chooseOpenFiles(QWidget* parent, const QString& title,
                                        const QString& filter, const QString& startFolder) = 0;
    /// Full path of the chosen folder, or "" when cancelled; the picker opens at
    /// `startFolder`.
    virtual QString chooseFolder(QWidget* parent, const QString& prompt,
                                 const QString& startFolder) = 0;
    /// Hands a web page, a mailto: address or a local folder to the desktop; failures
    /// stay silent.
    virtual void openUrl(const QUrl& url) = 0;
    /// Ends the program at once: every window closes, the About window too.
    virtual void quit() = 0;
};

/// Where a picker opens: `folder` when it is one, otherwise the home folder. An empty
/// text is no folder (QDir would read it as the current one).
QString existingFolderOrHome(const QString& folder);

}  // namespace tesmoro::ui
