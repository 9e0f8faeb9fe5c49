// The choices of the options window: where the pieces end, the recording cut with the
// lyrics, and how the pieces are made to play well. They are kept between starts.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "engine/job_failure.h"

#include "engine/split_choices.h"
#include "engine/split_job.h"

namespace tesmoro::ui {

struct SplitOptions {
    CutSource cutSource = CutSource::Length;
    QString cutTimes;        // the list of times as typed, read when a split starts
    QString cueSheet;        // paths as shown (native separators)
    QStringList audioParts;  // in natural order
    QString chaptersFile;
    bool cutAudio = false;  // "同时分割音频"
    QString audioInput;
    PlayerChoices player = {};

    /// Whether every choice is as a first start has it, when the window shows no summary.
    bool isDefault() const;
};

/// The window's choices as the engine takes them: `settings` (the six boxes) with
/// `options`, every path and list as shown, for buildSplitRequest() to take what the
/// source and the recording need.
SplitChoices splitChoices(const SplitOptions& options, SplitSettings settings);

/// The choices kept in the user's config folder; the defaults when none are kept.
SplitOptions loadOptions();
void saveOptions(const SplitOptions& options);

/// `paths` in natural order: numbers in names compare by value, so song2 comes before
/// song10.
QStringList naturallySorted(QStringList paths);

/// A file the options use: the chosen source's (the CUE sheet, each audio piece, the
/// chapters file), and the recording when it is cut.
struct FileInUse {
    enum class Role { CueSheet, AudioPiece, Chapters, Recording };
    Role role = Role::CueSheet;
    QString path;  // as shown; may be empty
};
QList<FileInUse> filesInUse(const SplitOptions& options);

/// The files in use that are named but cannot be read as files now, such as a
/// remembered file since moved or deleted, each with why (checkInputFile()).
struct UnreadableFile {
    FileInUse file;
    FailureFacts facts;
};
QList<UnreadableFile> unreadableFiles(const SplitOptions& options);

/// One line naming every choice that differs from the default ("按时间列表分割、同时分割音频"),
/// and then a file in use that cannot be read ("找不到文件 a.cue").
QString optionsSummary(const SplitOptions& options);

/// The extensions of the recordings the window takes, lower case and without the dot
/// (kRecordingExtensions).
const QStringList& audioExtensions();

/// The extensions of the files whose chapters the window offers (kChapterExtensions).
const QStringList& chapterExtensions();

/// Whether `path` names a recording, by its extension (one of audioExtensions(), in
/// any case).
bool isAudioFile(const QString& path);

}  // namespace tesmoro::ui
