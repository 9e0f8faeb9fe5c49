/*
 * Carries the options window's choices to the split and keeps them between runs. loadOptions and
 * saveOptions read and write one "options" group in the user's native settings store, with the cut
 * source kept by name and each player switch under its own key. splitChoices copies the choices
 * into standard strings for the engine. filesInUse lists the paths that the chosen source and the
 * recording need; unreadableFiles checks each non-empty one, and optionsSummary reports the first
 * that fails. naturallySorted orders paths so that "2" comes before "10".
 */
#include "ui/split_options.h"

#include <QCollator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <utility>

#include "engine/entry_checks.h"
#include "engine/media_extensions.h"
#include "engine/player_switches.h"

namespace tesmoro::ui {

namespace {

// Kept under the program's own names whatever the application object says, so that
// tests and the program read the same place.
QSettings optionStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velkarn"),
                     QStringLiteral("Tesmoro"));
}

// A name's position is taken as the CutSource value it stands for, both ways: sourceName indexes
// by the enum's value and sourceNamed casts the index back.
const char* const kSourceNames[] = {"length", "times", "cue", "pieces", "chapters"};

QString sourceName(CutSource source) {
    return QLatin1String(kSourceNames[static_cast<int>(source)]);
}

CutSource sourceNamed(const QString& name) {
    for (int i = 0; i < static_cast<int>(std::size(kSourceNames)); ++i) {
        if (name == QLatin1String(kSourceNames[i]))
            return static_cast<CutSource>(i);
    }
    // An empty or unknown name falls back to Length, as when nothing has been stored yet.
    return CutSource::Length;
}

// The key is a string_view, which need not end in a zero, so its size is passed with it.
QString keyOf(const PlayerSwitch& player) {
    return QString::fromLatin1(player.settingsKey.data(),
                               static_cast<qsizetype>(player.settingsKey.size()));
}

}  // namespace

// Paths and lists kept for a source or a recording not in use change nothing.
bool SplitOptions::isDefault() const {
    return cutSource == CutSource::Length && !cutAudio && player == PlayerChoices{};
}

// Paths become UTF-8 standard strings, and the pieces keep the order of the list.
SplitChoices splitChoices(const SplitOptions& options, SplitSettings settings) {
    SplitChoices choices{.settings = std::move(settings),
                         .cutSource = options.cutSource,
                         .cutTimes = options.cutTimes.toStdString(),
                         .cueSheet = options.cueSheet.toStdString(),
                         .chaptersFile = options.chaptersFile.toStdString(),
                         .cutAudio = options.cutAudio,
                         .audioInput = options.audioInput.toStdString(),
                         .player = options.player};
    for (const QString& piece : options.audioParts)
        choices.audioParts.push_back(piece.toStdString());
    return choices;
}

SplitOptions loadOptions() {
    QSettings store = optionStore();
    SplitOptions options;
    store.beginGroup(QStringLiteral("options"));
    // The keys read here must match those saveOptions writes, "audioPieces" for the pieces among
    // them.
    options.cutSource = sourceNamed(store.value(QStringLiteral("cutSource")).toString());
    options.cutTimes = store.value(QStringLiteral("cutTimes")).toString();
    options.cueSheet = store.value(QStringLiteral("cueSheet")).toString();
    options.audioParts = store.value(QStringLiteral("audioPieces")).toStringList();
    options.chaptersFile = store.value(QStringLiteral("chaptersFile")).toString();
    options.cutAudio = store.value(QStringLiteral("cutAudio"), false).toBool();
    options.audioInput = store.value(QStringLiteral("audioInput")).toString();
    // Each switch is reached through its member pointer, and a key not yet stored reads as off.
    for (const PlayerSwitch& player : kPlayerSwitches)
        options.player.*player.member = store.value(keyOf(player), false).toBool();
    // A missing value reads as "same"; a name that outputEncodingNamed does not know gives no
    // value, and value_or turns that into Same.
    const auto encoding = outputEncodingNamed(
        store.value(QStringLiteral("encoding"), QStringLiteral("same")).toString().toStdString());
    options.player.encoding = encoding.value_or(OutputEncoding::Same);
    return options;
}

void saveOptions(const SplitOptions& options) {
    QSettings store = optionStore();
    store.beginGroup(QStringLiteral("options"));
    store.setValue(QStringLiteral("cutSource"), sourceName(options.cutSource));
    store.setValue(QStringLiteral("cutTimes"), options.cutTimes);
    store.setValue(QStringLiteral("cueSheet"), options.cueSheet);
    store.setValue(QStringLiteral("audioPieces"), options.audioParts);
    store.setValue(QStringLiteral("chaptersFile"), options.chaptersFile);
    store.setValue(QStringLiteral("cutAudio"), options.cutAudio);
    store.setValue(QStringLiteral("audioInput"), options.audioInput);
    for (const PlayerSwitch& player : kPlayerSwitches)
        store.setValue(keyOf(player), options.player.*player.member);
    store.setValue(QStringLiteral("encoding"),
                   QString::fromLatin1(outputEncodingName(options.player.encoding)));
    store.endGroup();
    // sync writes the group out before the function returns, rather than leaving it to the store.
    store.sync();
}

namespace {

// Runs of digits compare by their value, everything else by the collator. Used where
// the collator has no numeric mode (the C locale, or Qt built without ICU).
int compareByNumbers(const QCollator& collator, const QString& a, const QString& b) {
    // Walks both strings in step, taking a run of digits or a run of other characters from each in
    // turn.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            // Leading zeros are dropped, so "007" equals "7"; then the shorter run is the smaller
            // number, so "9" against "10" gives sizes 1 and 2 and returns -1, and runs of equal
            // length compare digit by digit.
            const QString numberA =
                a.mid(i, endA - i).remove(QRegularExpression(QStringLiteral("^0+")));
            const QString numberB =
                b.mid(j, endB - j).remove(QRegularExpression(QStringLiteral("^0+")));
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size() ? -1 : 1;
            if (const int order = numberA.compare(numberB); order != 0)
                return order;
            i = endA;
            j = endB;
            continue;
        }
        // When only one side starts with a digit, that side's run here is empty and the collator
        // compares it with the other side's text.
        qsizetype endA = i;
        qsizetype endB = j;
        while (endA < a.size() && !a.at(endA).isDigit())
            ++endA;
        while (endB < b.size() && !b.at(endB).isDigit())
            ++endB;
        if (const int order = collator.compare(a.mid(i, endA - i), b.mid(j, endB - j)); order != 0)
            return order;
        i = endA;
        j = endB;
    }
    // Whichever string still has characters left sorts after the other: "a1" against "a1b" gives 0
    // - 1 = -1.
    return (a.size() - i > 0) - (b.size() - j > 0);
}

}  // namespace

QStringList naturallySorted(QStringList paths) {
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // With numeric mode in effect "2" sorts before "10"; compared as plain text "10" would come
    // first, and that result selects compareByNumbers instead.
    const bool numeric = collator.compare(QStringLiteral("2"), QStringLiteral("10")) < 0;
    // A stable sort keeps paths the comparison finds equal, such as two that differ only in case,
    // in the order they were given.
    std::stable_sort(
        paths.begin(), paths.end(), [&collator, numeric](const QString& a, const QString& b) {
            return (numeric ? collator.compare(a, b) : compareByNumbers(collator, a, b)) < 0;
        });
    return paths;
}

QList<FileInUse> filesInUse(const SplitOptions& options) {
    using Role = FileInUse::Role;
    QList<FileInUse> files;
    // Length and Times name no file; the other sources add their own paths even when those are
    // empty, and the recording always comes last.
    switch (options.cutSource) {
        case CutSource::Length:
        case CutSource::Times:
            break;
        case CutSource::CueSheet:
            files.push_back({Role::CueSheet, options.cueSheet});
            break;
        case CutSource::AudioParts:
            for (const QString& piece : options.audioParts)
                files.push_back({Role::AudioPiece, piece});
            break;
        case CutSource::Chapters:
            files.push_back({Role::Chapters, options.chaptersFile});
            break;
    }
    if (options.cutAudio)
        files.push_back({Role::Recording, options.audioInput});
    return files;
}

QList<UnreadableFile> unreadableFiles(const SplitOptions& options) {
    QList<UnreadableFile> unreadable;
    for (const FileInUse& file : filesInUse(options)) {
        // Empty entries are left to the window's own checks and are never reported as unreadable
        // here.
        if (file.path.isEmpty())
            continue;
        if (std::optional<FailureFacts> facts = checkInputFile(file.path.toStdString()))
            unreadable.push_back({file, std::move(*facts)});
    }
    return unreadable;
}

// Default options give an empty text: Length adds no word, and without a recording or a file
// source nothing can be missing.
QString optionsSummary(const SplitOptions& options) {
    QStringList parts;
    switch (options.cutSource) {
        case CutSource::Length:
            break;
        case CutSource::Times:
            parts << QStringLiteral("按时间列表分割");
            break;
        case CutSource::CueSheet:
            parts << QStringLiteral("按CUE分割");
            break;
        case CutSource::AudioParts:
            parts << QStringLiteral("按音频分段分割");
            break;
        case CutSource::Chapters:
            parts << QStringLiteral("按章节分割");
            break;
    }
    if (options.cutAudio)
        parts << QStringLiteral("同时分割音频");
    for (const PlayerSwitch& player : kPlayerSwitches) {
        if (options.player.*player.member)
            parts << QString::fromUtf8(player.summaryWord.data(),
                                       static_cast<qsizetype>(player.summaryWord.size()));
    }
    // Any encoding other than Same is shown by its stored name in upper case.
    if (options.player.encoding != OutputEncoding::Same)
        parts << QString::fromLatin1(outputEncodingName(options.player.encoding)).toUpper();
    // A remembered file that is gone is said at once, not at the next split.
    const QList<UnreadableFile> gone = unreadableFiles(options);
    if (!gone.isEmpty()) {
        // Three missing files give the first one's name, without its folder, followed by the count
        // 3.
        QString missing =
            QStringLiteral("找不到文件 ") + QFileInfo(gone.first().file.path).fileName();
        if (gone.size() > 1)
            missing += QStringLiteral(" 等 %1 个").arg(gone.size());
        parts << missing;
    }
    return parts.join(QStringLiteral("、"));
}

namespace {

template <std::size_t N>
QStringList listOf(const std::array<std::string_view, N>& extensions) {
    QStringList list;
    for (const std::string_view extension : extensions)
        list << QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size()));
    return list;
}

}  // namespace

const QStringList& audioExtensions() {
    // The list is built on first use and then shared for the rest of the run.
    static const QStringList kAudio = listOf(kRecordingExtensions);
    return kAudio;
}

const QStringList& chapterExtensions() {
    static const QStringList kChapters = listOf(kChapterExtensions);
    return kChapters;
}

bool isAudioFile(const QString& path) {
    // Only the part after the last dot counts, lower-cased, so "Song.MP3" matches only when the
    // list holds "mp3" in lower case.
    return audioExtensions().contains(QFileInfo(path).suffix().toLower());
}

}  // namespace tesmoro::ui
