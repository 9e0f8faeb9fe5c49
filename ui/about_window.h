// The About window: name, version, author, thanks and a donate button, with a
// dedication that a double click on the thanks and then on the icon reveals. Esc
// closes it, as OK and the title bar's close button do.
#pragma once

#include <QColor>
#include <QDialog>
#include <QPalette>
#include <cstdint>
#include <utility>

class QPushButton;

namespace tesmoro::ui {

class ClickableLabel;
class Platform;

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    /// A window of its own, without an owner; it deletes itself when closed.
    explicit AboutWindow(Platform& platform);

    /// The thanks shown at load, one carriage return between lines.
    static QString thanksText();
    /// The dedication that replaces the thanks, one carriage return between lines.
    static QString dedicationText();

    /// The engraved separator's two lines, shadow above and light below, from
    /// `palette`, so that a dark theme engraves it as a light one does.
    static std::pair<QColor, QColor> separatorColours(const QPalette& palette);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void colourTexts();
    void armDedication();
    void showDedication();

    Platform& m_platform;
    ClickableLabel* m_picIcon = nullptr;    // the program's icon
    ClickableLabel* m_lblTitle = nullptr;   // name and version
    ClickableLabel* m_lblAuthor = nullptr;  // the author line
    ClickableLabel* m_lblThanks = nullptr;  // the thanks text
    QPushButton* m_cmdReg = nullptr;        // the donate button
    QPushButton* m_cmdOK = nullptr;         // closes the window
    // 0 at load, -1 once the thanks text was double-clicked; only a new load clears it.
    std::int16_t m_dedicationArmed = 0;
};

}  // namespace tesmoro::ui
