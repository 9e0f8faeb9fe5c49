#include "ui/file_drop_filter.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace tesmoro::ui {

namespace {

// The file list of a drop: its local-file addresses. Text, or web addresses dragged
// from a browser, make no file list.
QStringList droppedFiles(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths << QDir::toNativeSeparators(url.toLocalFile());
    }
    return paths;
}

// Only the path is taken. Answering a file manager's drag with "move" could make it
// delete the file it thinks was moved here.
void takeAsCopy(QDropEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace

FileDropFilter::FileDropFilter(QWidget* box) : QObject(box) {
    box->setAcceptDrops(true);
    box->installEventFilter(this);
}

// All three drag events are taken here: a text box left to handle any one of them
// would insert dropped text at the mouse.
bool FileDropFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (droppedFiles(drag->mimeData()).isEmpty()) {
                drag->ignore();
            } else {
                takeAsCopy(drag);
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList paths = droppedFiles(drop->mimeData());
            if (paths.isEmpty()) {
                drop->ignore();
                return true;
            }
            takeAsCopy(drop);
            emit filesDropped(paths);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

}  // namespace tesmoro::ui
