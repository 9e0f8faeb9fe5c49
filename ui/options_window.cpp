/*
 * Lets the user pick where a split cuts (the main window's length, a typed list of times, a CUE
 * file, a set of audio pieces, or a file's chapters), whether a recording is cut too, the player
 * switches and the output encoding, seeded from a SplitOptions and read back by options(). Each
 * checked box is an Entry: the box, a hidden fault line under it, an optional warning icon and the
 * box's first accessible description, switched by markEntry and unmarkEntry. 确定 runs checkEntries:
 * it clears all marks and checks the chosen source and the named files. It then probes any audio
 * on a worker thread inside a nested event loop, and accepts only if nothing is at fault.
 * followChoices keeps only the chosen source's boxes, and the recording's when it is cut, enabled.
 */
#include "ui/options_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <cerrno>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/entry_checks.h"
#include "engine/player_switches.h"
#include "ui/failure_detail.h"
#include "ui/file_drop_filter.h"
#include "ui/platform.h"

namespace tesmoro::ui {

namespace {

// The recordings a drop also takes: "音频文件 (*.mp3 *.m4a ...)".
const QString kAudioFilter =
    QStringLiteral("音频文件 (*.%1)").arg(audioExtensions().join(QStringLiteral(" *.")));
const QString kCueFilter = QStringLiteral("CUE文件 (*.cue)");
// Built like kAudioFilter: the extensions are joined with " *." after a leading "*.", so a list of
// "mkv" and "mp4" would give "(*.mkv *.mp4)".
const QString kChaptersFilter =
    QStringLiteral("音视频文件 (*.%1)").arg(chapterExtensions().join(QStringLiteral(" *.")));

// The text without its mnemonic, for assistive tools: "按时间列表(&T)" is read as
// "按时间列表" (the key is announced as the shortcut, not as part of the name), and a
// "&" inside a word goes.
QString plain(const QString& text) {
    QString name = text;
    // Matches only a one-character "(&X)" at the very end of the text, so "按时间列表(&T)" loses "(&T)"
    // and the later remove has nothing left to do.
    static const QRegularExpression bracketed(QStringLiteral("\\(&[^)]\\)$"));
    name.remove(bracketed);
    // Every remaining ampersand goes, so "A&B" becomes "AB"; a doubled "&&" loses both.
    name.remove(QLatin1Char('&'));
    return name;
}

QString encodingText(OutputEncoding encoding) {
    if (encoding == OutputEncoding::Same)
        return QStringLiteral("与输入相同");
    // Other encodings show the engine's own name upper-cased, so a name "utf-8" would be listed as
    // "UTF-8".
    return QString::fromLatin1(outputEncodingName(encoding)).toUpper();
}

// What is wrong with a file named in a box, said beside it: "找不到该文件" rather than
// the whole sentence of a failed split, as the box already shows the path.
QString fileFault(const FailureFacts& facts) {
    // Only a missing file on open gets the short text; any other system error on open falls
    // through to the full description.
    if (facts.kind == FailureKind::OpenInput && facts.systemError == ENOENT)
        return QStringLiteral("找不到该文件");
    if (facts.kind == FailureKind::InputNotAFile)
        return QStringLiteral("这不是普通文件");
    return describeFailure(facts);
}

// A picker for a file opens in the folder of the one chosen before.
QString startFolderOf(const QString& path) {
    // fromNativeSeparators lets a path typed with backslashes parse, and absolutePath drops the
    // file name, so "C:\music\a.cue" yields "C:/music"; an empty box passes an empty folder.
    return existingFolderOrHome(
        path.isEmpty() ? QString() : QFileInfo(QDir::fromNativeSeparators(path)).absolutePath());
}

}  // namespace

OptionsWindow::OptionsWindow(Platform& platform, const SplitOptions& options, QWidget* parent)
    : QDialog(parent), m_platform(platform) {
    setObjectName(QStringLiteral("FrmOptions"));
    setWindowTitle(QStringLiteral("选项"));

    // The object name lets the window's children be found by name; the accessible name is what
    // assistive tools read.
    const auto named = [](QWidget* widget, const char* name, const QString& accessible) {
        widget->setObjectName(QLatin1String(name));
        widget->setAccessibleName(accessible);
    };
    // Each browse button is named by what it browses for, so that a screen reader
    // tells them apart: "浏览 CUE 文件".
    const auto browse = [this, &named](const char* name, const QString& file, const QString& what) {
        auto* button = new QPushButton(QStringLiteral("浏览..."), this);
        named(button, name, QStringLiteral("浏览") + file);
        button->setAccessibleDescription(what);
        return button;
    };

    // Where to cut.
    auto* where = new QGroupBox(QStringLiteral("分割位置"), this);
    where->setObjectName(QStringLiteral("GrpCutSource"));
    auto* whereGrid = new QGridLayout(where);
    // Button ids are the CutSource values cast to int, so checkedId() converts straight back to a
    // CutSource in options() and followChoices.
    m_sources = new QButtonGroup(this);
    // Each source takes two rows: its own, and under it the line that says what is
    // wrong with its entry, hidden while nothing is.
    const auto addSource = [&](CutSource source, const char* name, const QString& text, int row) {
        auto* radio = new QRadioButton(text, where);
        named(radio, name, plain(text));
        m_sources->addButton(radio, static_cast<int>(source));
        // Rows are doubled to leave each odd row for a fault line: Times, at row 1, sits on grid
        // row 2 and its fault line on row 3.
        whereGrid->addWidget(radio, row * 2, 0);
        return radio;
    };
    const auto faultLine = [this](QWidget* box, const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setWordWrap(true);
        label->hide();
        // The box's accessible description is saved now, before any fault replaces it, so that
        // unmarkEntry can put it back; the mark starts empty.
        return Entry{box, label, nullptr, box->accessibleDescription()};
    };
    addSource(CutSource::Length, "OptLength", QStringLiteral("按主窗口的时长(&L)"), 0);
    QRadioButton* times =
        addSource(CutSource::Times, "OptTimes", QStringLiteral("按时间列表(&T)"), 1);
    m_times = new QLineEdit(options.cutTimes, where);
    named(m_times, "TxtCutTimes", QStringLiteral("分割时间列表"));
    m_times->setPlaceholderText(QStringLiteral("如 29:41.7,1:00:13.1"));
    // Placed on grid row 2, beside its radio button (source row 1 times two).
    whereGrid->addWidget(m_times, 2, 1);
    m_timesEntry = faultLine(m_times, "LblCutTimesFault");
    whereGrid->addWidget(m_timesEntry.fault, 3, 1, 1, 2);
    QRadioButton* cue =
        addSource(CutSource::CueSheet, "OptCue", QStringLiteral("按CUE文件(&C)"), 2);
    m_cueSheet = new QLineEdit(options.cueSheet, where);
    named(m_cueSheet, "TxtCueSheet", QStringLiteral("CUE文件"));
    m_cueBrowse = browse("CmdCueSheet", QStringLiteral(" CUE 文件"), QStringLiteral("选择CUE文件"));
    whereGrid->addWidget(m_cueSheet, 4, 1);
    whereGrid->addWidget(m_cueBrowse, 4, 2);
    m_cueEntry = faultLine(m_cueSheet, "LblCueSheetFault");
    whereGrid->addWidget(m_cueEntry.fault, 5, 1, 1, 2);
    QRadioButton* pieces =
        addSource(CutSource::AudioParts, "OptPieces", QStringLiteral("按音频分段(&P)"), 3);
    m_parts = new QListWidget(where);
    named(m_parts, "LstAudioPieces", QStringLiteral("音频分段"));
    m_parts->addItems(options.audioParts);
    // The list is held to about five text lines high so the group does not grow with many pieces.
    m_parts->setMaximumHeight(m_parts->fontMetrics().height() * 5);
    m_partsBrowse =
        browse("CmdAudioPieces", QStringLiteral("音频分段"), QStringLiteral("选择音频分段"));
    whereGrid->addWidget(m_parts, 6, 1);
    whereGrid->addWidget(m_partsBrowse, 6, 2, Qt::AlignTop);
    m_partsEntry = faultLine(m_parts, "LblAudioPiecesFault");
    whereGrid->addWidget(m_partsEntry.fault, 7, 1, 1, 2);
    QRadioButton* chapters =
        addSource(CutSource::Chapters, "OptChapters", QStringLiteral("按文件章节(&H)"), 4);
    m_chapters = new QLineEdit(options.chaptersFile, where);
    named(m_chapters, "TxtChapters", QStringLiteral("章节文件"));
    m_chaptersBrowse =
        browse("CmdChapters", QStringLiteral("章节文件"), QStringLiteral("选择带章节的文件"));
    whereGrid->addWidget(m_chapters, 8, 1);
    whereGrid->addWidget(m_chaptersBrowse, 8, 2);
    m_chaptersEntry = faultLine(m_chapters, "LblChaptersFault");
    whereGrid->addWidget(m_chaptersEntry.fault, 9, 1, 1, 2);
    // Checks the saved source; followChoices, called at the end, then enables only that source's
    // boxes.
    m_sources->button(static_cast<int>(options.cutSource))->setChecked(true);

    // The recording.
    auto* audioRow = new QHBoxLayout;
    m_cutAudio = new QCheckBox(QStringLiteral("同时分割音频(&U)"), this);
    named(m_cutAudio, "ChkCutAudio", QStringLiteral("同时分割音频"));
    m_cutAudio->setChecked(options.cutAudio);
    m_audio = new QLineEdit(options.audioInput, this);
    named(m_audio, "TxtAudio", QStringLiteral("音频文件"));
    m_audioBrowse = browse("CmdAudio", QStringLiteral("音频文件"), QStringLiteral("选择音频文件"));
    audioRow->addWidget(m_cutAudio);
    audioRow->addWidget(m_audio, 1);
    audioRow->addWidget(m_audioBrowse);
    // The recording's fault line is not in a grid; it goes into the main layout right under the
    // recording row.
    m_audioEntry = faultLine(m_audio, "LblAudioFault");

    // The player choices.
    auto* player = new QGroupBox(QStringLiteral("播放器"), this);
    player->setObjectName(QStringLiteral("GrpPlayer"));
    auto* playerGrid = new QGridLayout(player);
    const auto addCheck = [&](const char* name, const QString& text, bool on, int row) {
        auto* check = new QCheckBox(text, player);
        named(check, name, plain(text));
        check->setChecked(on);
        playerGrid->addWidget(check, row, 0, 1, 2);
        return check;
    };
    // The kPlayerSwitches table drives one checkbox per entry: its member pointer reads the saved
    // flag here and writes it back in options(), and its index is its grid row.
    for (std::size_t i = 0; i < kPlayerSwitches.size(); ++i) {
        const PlayerSwitch& choice = kPlayerSwitches[i];
        // The control name is copied into a std::string for a terminated c_str, which lives until
        // the call ends; the caption is converted with its explicit size.
        m_switches[i] = addCheck(
            std::string(choice.controlName).c_str(),
            QString::fromUtf8(choice.caption.data(), static_cast<qsizetype>(choice.caption.size())),
            options.player.*choice.member, static_cast<int>(i));
    }
    auto* encodingLabel = new QLabel(QStringLiteral("输出编码(&E)"), player);
    encodingLabel->setObjectName(QStringLiteral("LblEncoding"));
    encodingLabel->setAccessibleName(plain(encodingLabel->text()));
    m_encoding = new QComboBox(player);
    named(m_encoding, "CboEncoding", QStringLiteral("输出编码"));
    for (OutputEncoding encoding : outputEncodings())
        m_encoding->addItem(encodingText(encoding), static_cast<int>(encoding));
    // Each item's data is its encoding as an int, so findData selects the saved one and options()
    // reads it back with currentData.
    m_encoding->setCurrentIndex(m_encoding->findData(static_cast<int>(options.player.encoding)));
    // The buddy lets the label's &E mnemonic move focus to the combo box.
    encodingLabel->setBuddy(m_encoding);
    // The encoding goes on the row after the last switch.
    const int encodingRow = static_cast<int>(kPlayerSwitches.size());
    playerGrid->addWidget(encodingLabel, encodingRow, 0);
    playerGrid->addWidget(m_encoding, encodingRow, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("CmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CmdCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(where);
    layout->addLayout(audioRow);
    layout->addWidget(m_audioEntry.fault);
    layout->addWidget(player);
    layout->addWidget(buttons);

    // Tab runs down the window: each source, then the box it needs.
    QWidget* const chain[] = {m_sources->button(0),
                              times,
                              m_times,
                              cue,
                              m_cueSheet,
                              m_cueBrowse,
                              pieces,
                              m_parts,
                              m_partsBrowse,
                              chapters,
                              m_chapters,
                              m_chaptersBrowse,
                              m_cutAudio,
                              m_audio,
                              m_audioBrowse,
                              m_switches[0],
                              m_switches[1],
                              m_switches[2],
                              m_encoding,
                              buttons->button(QDialogButtonBox::Ok),
                              buttons->button(QDialogButtonBox::Cancel)};
    // Chains consecutive pairs, so focus runs down the list in order from the first widget to
    // Cancel.
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    // Kept so OK can be disabled while audio is probed.
    m_ok = buttons->button(QDialogButtonBox::Ok);
    // OK goes to checkEntries rather than accept, so the window only closes once the checks pass;
    // Cancel rejects at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionsWindow::checkEntries);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // idToggled fires for the button unchecked as well as the one checked; followChoices reads
    // only the checked id, so running twice gives the same result.
    connect(m_sources, &QButtonGroup::idToggled, this, &OptionsWindow::followChoices);
    connect(m_cutAudio, &QCheckBox::toggled, this, &OptionsWindow::followChoices);
    connect(m_cueBrowse, &QPushButton::clicked, this,
            [this] { chooseFileInto(m_cueSheet, kCueFilter); });
    connect(m_chaptersBrowse, &QPushButton::clicked, this,
            [this] { chooseFileInto(m_chapters, kChaptersFilter); });
    connect(m_audioBrowse, &QPushButton::clicked, this,
            [this] { chooseFileInto(m_audio, kAudioFilter); });
    connect(m_partsBrowse, &QPushButton::clicked, this, &OptionsWindow::chooseParts);
    // A box typed in again is no longer at fault until 确定 checks it.
    connect(m_times, &QLineEdit::textChanged, this, [this] { unmarkEntry(m_timesEntry); });
    // The pieces list has no such hook; its mark goes only when clearMarks runs on the next 确定.
    connect(m_cueSheet, &QLineEdit::textChanged, this, [this] { unmarkEntry(m_cueEntry); });
    connect(m_chapters, &QLineEdit::textChanged, this, [this] { unmarkEntry(m_chaptersEntry); });
    connect(m_audio, &QLineEdit::textChanged, this, [this] { unmarkEntry(m_audioEntry); });
    // A file dropped on a box names that box's file; the box never shows the address
    // a file manager drags.
    for (QLineEdit* box : {m_cueSheet, m_chapters, m_audio}) {
        // The filter is parented to its box; only the first dropped path is taken, and end(false)
        // moves the cursor to the end without selecting, so the file name stays in view.
        connect(new FileDropFilter(box), &FileDropFilter::filesDropped, box,
                [box](const QStringList& paths) {
                    box->setText(paths.first());
                    box->end(false);
                });
    }
    followChoices();
    // Files already unreadable are flagged as the window opens; the return value is not needed
    // here.
    markUnreadableFiles();
    // The window opens on the source in use, which the arrow keys then move from.
    m_sources->checkedButton()->setFocus();
}

// Shows the fault under the box, sets the "entryFault" property and replaces the box's accessible
// description with the fault text.
void OptionsWindow::markEntry(Entry& entry, const QString& fault) {
    entry.fault->setText(fault);
    entry.fault->show();
    entry.box->setProperty("entryFault", true);
    entry.box->setAccessibleDescription(fault);
    // Only a line edit gets the warning icon, and only once: if a mark already exists, its tooltip
    // keeps the earlier fault text.
    if (auto* box = qobject_cast<QLineEdit*>(entry.box); box != nullptr && entry.mark == nullptr) {
        entry.mark = box->addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                    QLineEdit::TrailingPosition);
        entry.mark->setToolTip(fault);
    }
}

void OptionsWindow::unmarkEntry(Entry& entry) {
    entry.fault->clear();
    entry.fault->hide();
    entry.box->setProperty("entryFault", false);
    entry.box->setAccessibleDescription(entry.description);
    // Deleting the action takes the icon off the box; deleting a null mark does nothing.
    delete entry.mark;
    entry.mark = nullptr;
}

void OptionsWindow::clearMarks() {
    for (Entry* entry :
         {&m_timesEntry, &m_cueEntry, &m_partsEntry, &m_chaptersEntry, &m_audioEntry})
        unmarkEntry(*entry);
}

// Looks up every file the current choices name and marks each unreadable one on its own entry;
// returns whether any file was at fault.
bool OptionsWindow::markUnreadableFiles() {
    const QList<UnreadableFile> unreadable = unreadableFiles(options());
    for (const UnreadableFile& file : unreadable) {
        switch (file.file.role) {
            case FileInUse::Role::CueSheet:
                markEntry(m_cueEntry, fileFault(file.facts));
                break;
            case FileInUse::Role::Chapters:
                markEntry(m_chaptersEntry, fileFault(file.facts));
                break;
            case FileInUse::Role::Recording:
                markEntry(m_audioEntry, fileFault(file.facts));
                break;
            case FileInUse::Role::AudioPiece:
                // The list names the first piece at fault, as the box does not show it.
                if (m_partsEntry.fault->isHidden()) {
                    markEntry(m_partsEntry, QStringLiteral("“%1”：%2")
                                                .arg(QFileInfo(file.file.path).fileName(),
                                                     fileFault(file.facts)));
                }
                break;
        }
    }
    return !unreadable.isEmpty();
}

void OptionsWindow::checkEntries() {
    // The nested event loop below keeps delivering signals, so a second 确定 during a probe returns
    // here instead of starting another.
    if (m_checking)
        return;
    // Every check starts from a clean window, so faults fixed since the last try no longer show.
    clearMarks();
    const SplitOptions chosen = options();
    bool faulty = false;
    if (chosen.cutSource == CutSource::Times) {
        const CutTimeReading reading = readCutTimes(chosen.cutTimes.toStdString());
        if (!reading.ok()) {
            markEntry(m_timesEntry, describeCutTimeFault(reading.fault));
            faulty = true;
        }
    }
    // A box left empty names no file.
    const auto needFile = [&faulty, this](Entry& entry, const QString& path, const QString& ask) {
        if (path.isEmpty()) {
            markEntry(entry, ask);
            faulty = true;
        }
    };
    if (chosen.cutSource == CutSource::CueSheet)
        needFile(m_cueEntry, chosen.cueSheet, QStringLiteral("请选择CUE文件"));
    if (chosen.cutSource == CutSource::Chapters)
        needFile(m_chaptersEntry, chosen.chaptersFile, QStringLiteral("请选择带章节的文件"));
    if (chosen.cutSource == CutSource::AudioParts && chosen.audioParts.isEmpty()) {
        markEntry(m_partsEntry, QStringLiteral("请选择音频分段"));
        faulty = true;
    }
    if (chosen.cutAudio)
        needFile(m_audioEntry, chosen.audioInput, QStringLiteral("请选择音频文件"));
    // The call comes first so unreadable files are marked even when an earlier check already
    // failed.
    faulty = markUnreadableFiles() || faulty;
    if (faulty)
        return;

    // The pieces and the recording are read by the audio module on a thread of their
    // own, within kProbeMilliseconds; the window stays responsive meanwhile.
    std::vector<std::string> audio;
    // Pieces come first and the recording last; the verdict loop relies on this order to tell them
    // apart by index.
    if (chosen.cutSource == CutSource::AudioParts) {
        for (const QString& piece : chosen.audioParts)
            audio.push_back(piece.toStdString());
    }
    if (chosen.cutAudio)
        audio.push_back(chosen.audioInput.toStdString());
    // Nothing to probe: the checks above have passed, so the window accepts at once.
    if (audio.empty()) {
        accept();
        return;
    }
    // Shared so the vector outlives this function if the window goes away while the thread runs;
    // the paths are copied into the thread.
    auto verdicts = std::make_shared<std::vector<AudioProbe>>();
    QThread* thread = QThread::create([audio, verdicts] {
        using std::chrono::milliseconds;
        // One deadline covers all the files, so each probe gets only the time the earlier ones
        // left; once it has passed, the remaining files are recorded as TooSlow without being
        // read.
        const auto deadline = std::chrono::steady_clock::now() + milliseconds(kProbeMilliseconds);
        for (const std::string& path : audio) {
            const auto left = std::chrono::duration_cast<milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // TooSlow is the default, so a file skipped for time or whose probe ran out of memory
            // keeps it.
            AudioProbe probe{AudioCheck::TooSlow, {}};
            if (left > milliseconds(0)) {
                try {
                    probe = probeAudioFile(path, left);
                } catch (const std::bad_alloc&) {
                    // No verdict: the split reads the file again.
                }
            }
            verdicts->push_back(probe);
            // Without the module nothing more can be learned.
            if (probe.outcome == AudioCheck::ModuleMissing)
                break;
        }
    });
    // Set before the loop starts, so a click delivered inside it is ignored.
    m_checking = true;
    m_ok->setEnabled(false);
    QEventLoop waiting;
    // Both connections are made before start(), so the finished signal cannot be missed; the
    // thread object deletes itself after it ends.
    connect(thread, &QThread::finished, &waiting, &QEventLoop::quit);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The nested loop can process a close that destroys the window, and the QPointer shows whether
    // it still exists.
    const QPointer<OptionsWindow> self(this);
    thread->start();
    waiting.exec();
    if (self.isNull())
        return;  // the window was closed while the files were read
    m_checking = false;
    m_ok->setEnabled(true);
    // A window hidden during the probe was already closed or cancelled, so it is not accepted.
    if (!isVisible())
        return;

    // A missing module or a check out of time is no fault of an entry: the split reads
    // the files again and says what it finds.
    const std::size_t pieces = chosen.cutSource == CutSource::AudioParts
                                   ? static_cast<std::size_t>(chosen.audioParts.size())
                                   : 0;
    // With three pieces and a recording, indices 0 to 2 are pieces and 3 is the recording; after a
    // ModuleMissing break the vector is shorter, and only NotAudio counts as a fault.
    for (std::size_t i = 0; i < verdicts->size(); ++i) {
        const AudioProbe& probe = (*verdicts)[i];
        if (probe.outcome != AudioCheck::NotAudio)
            continue;
        faulty = true;
        // The first bad piece is named on the list; later bad pieces still make the check fail.
        if (i >= pieces)
            markEntry(m_audioEntry, describeFailure(probe.facts));
        else if (m_partsEntry.fault->isHidden())
            markEntry(m_partsEntry, describeFailure(probe.facts));
    }
    if (!faulty)
        accept();
}

// Only the boxes of the chosen source, and the recording's when it is cut, take input.
void OptionsWindow::followChoices() {
    // The id is a CutSource, as buttons were added with those values.
    const auto source = static_cast<CutSource>(m_sources->checkedId());
    m_times->setEnabled(source == CutSource::Times);
    for (QWidget* widget : {static_cast<QWidget*>(m_cueSheet), static_cast<QWidget*>(m_cueBrowse)})
        widget->setEnabled(source == CutSource::CueSheet);
    for (QWidget* widget : {static_cast<QWidget*>(m_parts), static_cast<QWidget*>(m_partsBrowse)})
        widget->setEnabled(source == CutSource::AudioParts);
    for (QWidget* widget :
         {static_cast<QWidget*>(m_chapters), static_cast<QWidget*>(m_chaptersBrowse)})
        widget->setEnabled(source == CutSource::Chapters);
    for (QWidget* widget : {static_cast<QWidget*>(m_audio), static_cast<QWidget*>(m_audioBrowse)})
        widget->setEnabled(m_cutAudio->isChecked());
}

void OptionsWindow::chooseFileInto(QLineEdit* box, const QString& filter) {
    const QString file =
        m_platform.chooseOpenFile(this, QStringLiteral("打开"), filter, startFolderOf(box->text()));
    // An empty result means the picker was cancelled, and the box keeps its text.
    if (!file.isEmpty())
        box->setText(file);
}

void OptionsWindow::chooseParts() {
    // The picker opens in the folder of the first listed piece.
    const QString first = m_parts->count() > 0 ? m_parts->item(0)->text() : QString();
    const QStringList files = m_platform.chooseOpenFiles(this, QStringLiteral("打开"), kAudioFilter,
                                                         startFolderOf(first));
    if (files.isEmpty())
        return;
    // A new choice replaces the whole list, in natural sort order.
    m_parts->clear();
    m_parts->addItems(naturallySorted(files));
}

// Builds a fresh SplitOptions from the widgets as they stand, enabled or not; checkEntries and
// markUnreadableFiles both read the choices through it.
SplitOptions OptionsWindow::options() const {
    SplitOptions options;
    options.cutSource = static_cast<CutSource>(m_sources->checkedId());
    options.cutTimes = m_times->text();
    options.cueSheet = m_cueSheet->text();
    for (int i = 0; i < m_parts->count(); ++i)
        options.audioParts << m_parts->item(i)->text();
    options.chaptersFile = m_chapters->text();
    options.cutAudio = m_cutAudio->isChecked();
    options.audioInput = m_audio->text();
    for (std::size_t i = 0; i < kPlayerSwitches.size(); ++i)
        options.player.*kPlayerSwitches[i].member = m_switches[i]->isChecked();
    options.player.encoding = static_cast<OutputEncoding>(m_encoding->currentData().toInt());
    return options;
}

}  // namespace tesmoro::ui
