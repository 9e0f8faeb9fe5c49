// A label that reports clicks and double clicks anywhere in its rectangle, and starts
// a new line at every carriage return of its text; the link labels and the About
// window's icon and texts use it.
#pragma once

#include <QLabel>
#include <QUrl>

namespace tesmoro::ui {

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    /// A label with a `linkTarget` is a link: assistive tools see a link with a press
    /// action and the target as its description.
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr,
                            const QUrl& linkTarget = {});

    QUrl linkTarget() const { return m_linkTarget; }

    /// Lets a one-line text that does not fit show whole: the label first grows to the
    /// left, keeping its right edge, no further than x = `leftLimit`; then its font
    /// shrinks until the text fits.
    void fitTextGrowingLeft(int leftLimit);

    /// Acts as a click does (for assistive tools).
    void click() { emit clicked(); }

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
    QUrl m_linkTarget;
};

}  // namespace tesmoro::ui
