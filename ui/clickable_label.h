// A label that reports clicks and double clicks anywhere in its rectangle, and starts
// a new line at every carriage return of its text; the link labels and the About
// window's icon and texts use it.
#pragma once

#include <QLabel>

namespace tesmoro::ui {

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_pressed = false;
};

}  // namespace tesmoro::ui
