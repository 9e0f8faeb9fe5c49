// Lets a text box take dropped files and nothing else: a dropped file list is
// reported, dropped text is refused instead of being inserted.
#pragma once

#include <QObject>
#include <QStringList>

namespace tesmoro::ui {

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
