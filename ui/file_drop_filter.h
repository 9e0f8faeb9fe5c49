// Lets a text box take dropped files and nothing else: a dropped file list is
// reported, dropped text is refused instead of being inserted.
#pragma once

#include <QObject>
#include <QStringList>

namespace tesmoro::ui {

/// A drop's files, sorted by what the window does with each.
struct SortedDrop {
    QString lyrics;       // the first LRC file, or empty; later ones are left
    QStringList audio;    // the recordings, in the order of the drop
    QStringList refused;  // the rest (folders, other kinds), in the order of the drop
    QStringList reasons;  // why each of `refused` is, in the same order
};

/// Sorts `paths` by kind: an LRC file, a recording (isAudioFile()), or neither. A
/// folder is refused whatever its name ("/m/a.lrc/" or "/m/song.mp3" as a folder).
SortedDrop sortDrop(const QStringList& paths);

class FileDropFilter : public QObject {
    Q_OBJECT
public:
    /// Watches `box`, which must outlive nothing but this filter (its child).
    explicit FileDropFilter(QWidget* box);

signals:
    /// Full local paths of the dropped files, in the order of the drop; never empty.
    void filesDropped(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tesmoro::ui
