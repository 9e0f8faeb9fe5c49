// The options window: where the pieces end, the recording cut with the lyrics, and the
// player choices. It edits a copy of the choices; OK hands them back.
#pragma once

#include <QDialog>
#include <array>

#include "engine/player_switches.h"

#include "ui/split_options.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tesmoro::ui {

class Platform;

class OptionsWindow : public QDialog {
    Q_OBJECT
public:
    OptionsWindow(Platform& platform, const SplitOptions& options, QWidget* parent);

    /// The choices as the controls show them.
    SplitOptions options() const;

private:
    void followChoices();
    void chooseFileInto(QLineEdit* box, const QString& filter);
    void chooseParts();

    Platform& m_platform;
    QButtonGroup* m_sources = nullptr;
    QLineEdit* m_times = nullptr;
    QLineEdit* m_cueSheet = nullptr;
    QPushButton* m_cueBrowse = nullptr;
    QListWidget* m_parts = nullptr;
    QPushButton* m_partsBrowse = nullptr;
    QLineEdit* m_chapters = nullptr;
    QPushButton* m_chaptersBrowse = nullptr;
    QCheckBox* m_cutAudio = nullptr;
    QLineEdit* m_audio = nullptr;
    QPushButton* m_audioBrowse = nullptr;
    std::array<QCheckBox*, kPlayerSwitches.size()> m_switches{};  // one per player switch, in order
    QComboBox* m_encoding = nullptr;
};

}  // namespace tesmoro::ui
