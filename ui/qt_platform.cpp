#include "ui/qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTextBoundaryFinder>

#include "engine/messages.h"

namespace tesmoro::ui {

namespace {

// A detail holding a long path would widen the box to the screen's edge; with a break
// allowed between any two characters it wraps at the box's width instead.
QString breakableAnywhere(const QString& text) {
    const QChar zeroWidthSpace(0x200B);
    QString out;
    out.reserve(text.size() * 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        if (start > 0)
            out += zeroWidthSpace;
        out += QStringView(text).sliced(start, end - start);
        start = end;
    }
    return out;
}

// A box with a detail gets more room, so that the detail reads as a line or two
// rather than a narrow column.
constexpr int kMessageBoxWidthWithDetail = 360;

}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, MessageKind kind, const QString& text,
                                            const QString& detail) {
    const QMessageBox::Icon icon =
        kind == MessageKind::Warning ? QMessageBox::Warning : QMessageBox::Information;
    auto box = std::make_unique<QMessageBox>(icon, QString::fromUtf8(messages::kProgramTitle), text,
                                             QMessageBox::Ok, parent);
    // Both texts are plain: a file name such as "<b>a</b>.lrc" is shown as it is, not
    // read as markup. The box sets the format of its main text only, so the detail's
    // label (named by Qt) gets it here.
    box->setTextFormat(Qt::PlainText);
    if (!detail.isEmpty()) {
        box->setInformativeText(breakableAnywhere(detail));
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    // The box fixes its own size from its layout whenever it is shown, so a minimum
    // width set on the box itself is lost; a spacer across the grid is kept.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const int width = detail.isEmpty() ? kMessageBoxMinimumWidth : kMessageBoxWidthWithDetail;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

void QtPlatform::showMessage(QWidget* parent, MessageKind kind, const QString& text,
                             const QString& detail) {
    makeMessageBox(parent, kind, text, detail)->exec();
}

QString QtPlatform::chooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& startFolder) {
    return QDir::toNativeSeparators(
        QFileDialog::getOpenFileName(parent, title, startFolder, filter));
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

}  // namespace tesmoro::ui
