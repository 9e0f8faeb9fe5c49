// Keeps the user's input from one window while work runs over it, and lets everything
// else through: its close button still reaches it, and its other windows (a progress
// dialog, a question) take input as usual.
#pragma once

#include <QObject>

class QWidget;

namespace tesmoro::ui {

class InputBlocker : public QObject {
    Q_OBJECT
public:
    /// Blocks the input of `window` and of every control on it from now until the
    /// blocker is destroyed.
    explicit InputBlocker(QWidget& window);
    ~InputBlocker() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
};

}  // namespace tesmoro::ui
