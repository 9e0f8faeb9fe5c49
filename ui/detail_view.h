// The detail under a message: plain text that wraps at its width (after "/" and
// between words, within a word only when it is longer than a line), that the mouse
// and the keyboard select and Ctrl+C copies, and that assistive tools read as text.
#pragma once

#include <QTextEdit>

namespace tesmoro::ui {

class DetailView : public QTextEdit {
    Q_OBJECT
public:
    explicit DetailView(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    /// The height that shows every line at `width`, up to half the screen's height; a
    /// longer text scrolls, and is never cut.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void followWindowColours();
    int frameHeight() const;
};

}  // namespace tesmoro::ui
