// The options window: where the pieces end, the recording cut with the lyrics, and the
// player choices. It edits a copy of the choices; OK hands them back.
#pragma once

#include <QDialog>
#include <array>

#include "engine/player_switches.h"

#include "ui/split_options.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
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

    /// How long 确定 lets the audio module read the pieces and the recording, all
    /// together; past it they are taken unchecked, and the split reads them again.
    static constexpr int kProbeMilliseconds = 5000;

private:
    // A box with the line beside it that says what is wrong with its entry.
    struct Entry {
        QWidget* box = nullptr;
        QLabel* fault = nullptr;
        QAction* mark = nullptr;  // the warning sign inside a text box, while marked
        QString description;      // the box's own accessible description, put back unmarked
    };

    /// 确定: every entry in use is checked, the audio files read off this thread; the
    /// window closes only when none is at fault, and else marks each that is.
    void checkEntries();
    /// The files in use that are gone or are no files, marked; true when there were some.
    bool markUnreadableFiles();
    void markEntry(Entry& entry, const QString& fault);
    void unmarkEntry(Entry& entry);
    void clearMarks();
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
    QPushButton* m_ok = nullptr;
    Entry m_timesEntry;
    Entry m_cueEntry;
    Entry m_partsEntry;
    Entry m_chaptersEntry;
    Entry m_audioEntry;
    bool m_checking = false;  // the audio files are being read
};

}  // namespace tesmoro::ui
