#include "ui/file_drop_filter.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "ui/split_options.h"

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

SortedDrop sortDrop(const QStringList& paths) {
    SortedDrop drop;
    for (const QString& path : paths) {
        const QFileInfo file(QDir::fromNativeSeparators(path));
        const QString suffix = file.suffix().toLower();
        if (file.isDir()) {
            drop.refused << path;
            drop.reasons << QStringLiteral("这是文件夹，不是文件");
        } else if (isAudioFile(path)) {
            drop.audio << path;
        } else if (suffix == QLatin1String("lrc")) {
            if (drop.lyrics.isEmpty())
                drop.lyrics = path;
        } else if (suffix == QLatin1String("cue")) {
            // A sheet is one of several cut sources, each with a file of its own; it is
            // chosen where the others are.
            drop.refused << path;
            drop.reasons << QStringLiteral("CUE文件请在“选项”中选择");
        } else {
            drop.refused << path;
            drop.reasons << QStringLiteral("不是LRC歌词文件或音频文件");
        }
    }
    return drop;
}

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
