#include "ui/split_options.h"

#include <QCollator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <utility>

namespace tesmoro::ui {

namespace {

// Kept under the program's own names whatever the application object says, so that
// tests and the program read the same place.
QSettings optionStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velkarn"),
                     QStringLiteral("Tesmoro"));
}

const char* const kSourceNames[] = {"length", "times", "cue", "pieces", "chapters"};

QString sourceName(CutSource source) {
    return QLatin1String(kSourceNames[static_cast<int>(source)]);
}

CutSource sourceNamed(const QString& name) {
    for (int i = 0; i < static_cast<int>(std::size(kSourceNames)); ++i) {
        if (name == QLatin1String(kSourceNames[i]))
            return static_cast<CutSource>(i);
    }
    return CutSource::Length;
}

}  // namespace

// Paths and lists kept for a source or a recording not in use change nothing.
bool SplitOptions::isDefault() const {
    const PlayerChoices plain;
    return cutSource == CutSource::Length && !cutAudio && player.carryLine == plain.carryLine &&
           player.keepHeader == plain.keepHeader && player.applyOffset == plain.applyOffset &&
           player.encoding == plain.encoding;
}

SplitChoices splitChoices(const SplitOptions& options, SplitSettings settings) {
    SplitChoices choices{.settings = std::move(settings),
                         .cutSource = options.cutSource,
                         .cutTimes = options.cutTimes.toStdString(),
                         .cueSheet = options.cueSheet.toStdString(),
                         .chaptersFile = options.chaptersFile.toStdString(),
                         .cutAudio = options.cutAudio,
                         .audioInput = options.audioInput.toStdString(),
                         .player = options.player};
    for (const QString& piece : options.audioPieces)
        choices.audioPieces.push_back(piece.toStdString());
    return choices;
}

SplitOptions loadOptions() {
    QSettings store = optionStore();
    SplitOptions options;
    store.beginGroup(QStringLiteral("options"));
    options.cutSource = sourceNamed(store.value(QStringLiteral("cutSource")).toString());
    options.cutTimes = store.value(QStringLiteral("cutTimes")).toString();
    options.cueSheet = store.value(QStringLiteral("cueSheet")).toString();
    options.audioPieces = store.value(QStringLiteral("audioPieces")).toStringList();
    options.chaptersFile = store.value(QStringLiteral("chaptersFile")).toString();
    options.cutAudio = store.value(QStringLiteral("cutAudio"), false).toBool();
    options.audioInput = store.value(QStringLiteral("audioInput")).toString();
    options.player.carryLine = store.value(QStringLiteral("carryLine"), false).toBool();
    options.player.keepHeader = store.value(QStringLiteral("keepHeader"), false).toBool();
    options.player.applyOffset = store.value(QStringLiteral("applyOffset"), false).toBool();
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
    store.setValue(QStringLiteral("audioPieces"), options.audioPieces);
    store.setValue(QStringLiteral("chaptersFile"), options.chaptersFile);
    store.setValue(QStringLiteral("cutAudio"), options.cutAudio);
    store.setValue(QStringLiteral("audioInput"), options.audioInput);
    store.setValue(QStringLiteral("carryLine"), options.player.carryLine);
    store.setValue(QStringLiteral("keepHeader"), options.player.keepHeader);
    store.setValue(QStringLiteral("applyOffset"), options.player.applyOffset);
    store.setValue(QStringLiteral("encoding"),
                   QString::fromLatin1(outputEncodingName(options.player.encoding)));
    store.endGroup();
    store.sync();
}

namespace {

// Runs of digits compare by their value, everything else by the collator. Used where
// the collator has no numeric mode (the C locale, or Qt built without ICU).
int compareByNumbers(const QCollator& collator, const QString& a, const QString& b) {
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
    return (a.size() - i > 0) - (b.size() - j > 0);
}

}  // namespace

QStringList naturallySorted(QStringList paths) {
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const bool numeric = collator.compare(QStringLiteral("2"), QStringLiteral("10")) < 0;
    std::stable_sort(
        paths.begin(), paths.end(), [&collator, numeric](const QString& a, const QString& b) {
            return (numeric ? collator.compare(a, b) : compareByNumbers(collator, a, b)) < 0;
        });
    return paths;
}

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
        case CutSource::AudioPieces:
            parts << QStringLiteral("按音频分段分割");
            break;
        case CutSource::Chapters:
            parts << QStringLiteral("按章节分割");
            break;
    }
    if (options.cutAudio)
        parts << QStringLiteral("同时分割音频");
    if (options.player.carryLine)
        parts << QStringLiteral("续接歌词");
    if (options.player.keepHeader)
        parts << QStringLiteral("保留标签");
    if (options.player.applyOffset)
        parts << QStringLiteral("应用偏移");
    if (options.player.encoding != OutputEncoding::Same)
        parts << QString::fromLatin1(outputEncodingName(options.player.encoding)).toUpper();
    return parts.join(QStringLiteral("、"));
}

const QStringList& audioExtensions() {
    static const QStringList kAudio{"mp3",  "m4a",  "m4b", "aac", "ogg",
                                    "opus", "flac", "wav", "mka"};
    return kAudio;
}

bool isAudioFile(const QString& path) {
    return audioExtensions().contains(QFileInfo(path).suffix().toLower());
}

}  // namespace tesmoro::ui
