#include "ui/qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <functional>

#include "engine/messages.h"
#include "ui/detail_view.h"
#include "ui/pictures.h"

namespace tesmoro::ui {

namespace {

// A box with a detail gets more room, so that the detail reads as a line or two
// rather than a narrow column.
constexpr int kMessageBoxWidthWithDetail = 360;

// The box of either kind, with no button yet: the buttons are added before the detail
// and the width, since adding one re-arranges the box's grid.
std::unique_ptr<QMessageBox> makeBox(QWidget* parent, MessageKind kind, const QString& text,
                                     const QString& detail,
                                     const std::function<void(QMessageBox&)>& addButtons) {
    const QMessageBox::Icon icon =
        kind == MessageKind::Warning ? QMessageBox::Warning : QMessageBox::Information;
    auto box = std::make_unique<QMessageBox>(icon, QString::fromUtf8(messages::kProgramTitle), text,
                                             QMessageBox::NoButton, parent);
    addButtons(*box);
    // The box keeps its icon kind (read by assistive tools and for its sound); only the
    // picture shown is replaced by one drawn for the screen's scale.
    if (auto* sign = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        const qreal ratio =
            parent != nullptr ? parent->devicePixelRatioF() : qApp->devicePixelRatio();
        sign->setPixmap(messageSign(kind == MessageKind::Warning, ratio));
    }
    // The text is plain: a file name such as "<b>a</b>.lrc" is shown as it is, not read
    // as markup; the detail's view takes plain text only.
    box->setTextFormat(Qt::PlainText);
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (grid == nullptr)
        return box;
    // The detail stands where the box would put its informative text, under the main
    // text. The box's own informative label cannot be selected by keyboard nor read
    // as text by assistive tools, and wraps a long path only between any two
    // characters; a read-only text view does all of that as it should. The box
    // re-arranges its grid only when its icon, buttons or texts of its own change,
    // which none do after this.
    if (!detail.isEmpty()) {
        auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        int row = 0;
        int column = 1;
        int rows = 1;
        int columns = 1;
        if (message != nullptr)
            grid->getItemPosition(grid->indexOf(message), &row, &column, &rows, &columns);
        grid->addWidget(new DetailView(detail, box.get()), row + rows, column, 1, columns);
        box->setAccessibleDescription(detail);
    }
    // The box fixes its own size from its layout whenever it is shown, so a minimum
    // width set on the box itself is lost; a spacer across the grid is kept.
    const int width = detail.isEmpty() ? kMessageBoxMinimumWidth : kMessageBoxWidthWithDetail;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, MessageKind kind, const QString& text,
                                            const QString& detail) {
    auto box = makeBox(parent, kind, text, detail,
                       [](QMessageBox& b) { b.setStandardButtons(QMessageBox::Ok); });
    // OK keeps the focus, so that Enter and Esc close the box at once; Tab reaches
    // the detail.
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

std::unique_ptr<QMessageBox> makeQuestionBox(QWidget* parent, MessageKind kind, const QString& text,
                                             const QString& detail, const Choices& choices) {
    auto box = makeBox(parent, kind, text, detail, [&choices](QMessageBox& b) {
        for (const QString& label : choices.labels)
            b.addButton(label, QMessageBox::AcceptRole);
    });
    const QList<QAbstractButton*> buttons = box->buttons();
    // The box lists its buttons in the order they were added.
    if (choices.defaultIndex >= 0 && choices.defaultIndex < buttons.size())
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.at(choices.defaultIndex)));
    if (choices.escapeIndex >= 0 && choices.escapeIndex < buttons.size())
        box->setEscapeButton(buttons.at(choices.escapeIndex));
    return box;
}

void QtPlatform::showMessage(QWidget* parent, MessageKind kind, const QString& text,
                             const QString& detail) {
    makeMessageBox(parent, kind, text, detail)->exec();
}

int QtPlatform::ask(QWidget* parent, MessageKind kind, const QString& text, const QString& detail,
                    const Choices& choices) {
    auto box = makeQuestionBox(parent, kind, text, detail, choices);
    box->exec();
    const int chosen = static_cast<int>(box->buttons().indexOf(box->clickedButton()));
    return chosen >= 0 ? chosen : choices.escapeIndex;
}

QString QtPlatform::chooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& startFolder) {
    return QDir::toNativeSeparators(
        QFileDialog::getOpenFileName(parent, title, startFolder, filter));
}

QStringList QtPlatform::chooseOpenFiles(QWidget* parent, const QString& title,
                                        const QString& filter, const QString& startFolder) {
    QStringList files = QFileDialog::getOpenFileNames(parent, title, startFolder, filter);
    for (QString& file : files)
        file = QDir::toNativeSeparators(file);
    return files;
}

QString QtPlatform::chooseFolder(QWidget* parent, const QString& prompt,
                                 const QString& startFolder) {
    return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(parent, prompt, startFolder));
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

QString existingFolderOrHome(const QString& folder) {
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return QDir::toNativeSeparators(QDir(folder).absolutePath());
    return QDir::toNativeSeparators(QDir::homePath());
}

}  // namespace tesmoro::ui
