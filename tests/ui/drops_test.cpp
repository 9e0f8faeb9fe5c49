// Files dropped on the main window: how a drop is sorted, the cut source each drop of
// recordings sets (and the question when it cannot tell), the message naming what it
// cannot use, and what every box takes from a drop.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "tests/support/fake_platform.h"
#include "ui/file_drop_filter.h"
#include "ui/main_window.h"
#include "ui/options_window.h"
#include "ui/split_options.h"

using namespace tesmoro;
using namespace tesmoro::ui;

// Registers CutSource with Qt's meta-type system so it can be held in a QVariant; the data columns
// below still carry it as int and convert back with CutSource(int).
Q_DECLARE_METATYPE(tesmoro::CutSource)

namespace {

// Turns forward slashes into the platform's separators; the window shows and stores paths in that
// form, so every expected path goes through here first.
QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QStringList natives(const QStringList& paths) {
    QStringList out;
    for (const QString& path : paths)
        out << native(path);
    return out;
}

// Builds MIME data with one local-file URL per path, as a file manager's drag carries; the caller
// must keep it alive until both drop events are handled.
std::unique_ptr<QMimeData> fileDrop(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Drags `data` onto `target` and drops it there; whether the drop was taken.
bool dragAndDrop(QWidget* target, const QMimeData* data) {
    // Both events aim at the target's centre in its own coordinates, so the target sees the
    // enter-then-drop order of a real drag; the result is the drop event's accepted flag after the
    // target handled it.
    const QPoint middle = target->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(middle), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The three answers, in this order, of the question asked when one recording is dropped over audio
// pieces; the fake platform is told to pick one by its label, so these must match the window's
// labels exactly.
const QString kCutToo = QStringLiteral("同时分割音频");
const QString kAddPiece = QStringLiteral("加入音频分段");
const QString kCancel = QStringLiteral("取消");

}  // namespace

// Every test function runs against a fresh fake platform, fresh work and scratch folders, cleared
// settings and a newly shown window, made in init() and torn down in cleanup().
class DropsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sortsByKind_data();
    void sortsByKind();
    void recordingsSetOneCutSource_data();
    void recordingsSetOneCutSource();
    void unusableFilesAreNamed();
    void everyBoxTakesAPath_data();
    void everyBoxTakesAPath();
    void optionBoxesTakeAPath_data();
    void optionBoxesTakeAPath();

private:
    template <class T>
    T* child(const char* name) const {
        return m_window->findChild<T*>(QLatin1String(name));
    }
    void makeWindow();
    // Drops the files and lets the window show what it holds back until the drop ends.
    bool drop(QWidget* target, const QStringList& paths);

    // Records the questions and messages the window shows and answers questions from its queue;
    // cleanup() deletes the window before resetting it.
    std::unique_ptr<FakePlatform> m_platform;
    std::unique_ptr<QTemporaryDir> m_settings;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<QTemporaryDir> m_scratch;
    // Guarded pointer: it turns null if the window is destroyed elsewhere, so the deletes in
    // makeWindow() and cleanup() never reach a dangling window.
    QPointer<MainWindow> m_window;
};

void DropsTest::initTestCase() {
    m_settings = std::make_unique<QTemporaryDir>();
    QVERIFY(m_settings->isValid());
    // Points user-scope native-format settings at the temporary folder before any QSettings object
    // exists, so options the window saves land there for the whole run.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings->path());
}

void DropsTest::init() {
    // Clears saved settings before each test so options saved by an earlier drop cannot change
    // what the next window loads.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velkarn"),
              QStringLiteral("Tesmoro"))
        .clear();
    m_platform = std::make_unique<FakePlatform>();
    m_work = std::make_unique<QTemporaryDir>();
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    QVERIFY(m_scratch->isValid());
    makeWindow();
}

void DropsTest::cleanup() {
    // The window goes first, before the scratch folder and platform it was built with.
    delete m_window;
    m_scratch.reset();
    m_work.reset();
    m_platform.reset();
}

void DropsTest::makeWindow() {
    // Deleting any earlier window lets a test save options and then build a window that starts
    // from them.
    delete m_window;
    // The scratch path is encoded for the local file system and captured by value, so the window's
    // function keeps returning it.
    const std::filesystem::path scratch = QFile::encodeName(m_scratch->path()).toStdString();
    m_window = new MainWindow(*m_platform, [scratch] { return scratch; });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

bool DropsTest::drop(QWidget* target, const QStringList& paths) {
    const auto data = fileDrop(paths);
    const bool taken = dragAndDrop(target, data.get());
    // Delivers only the queued method calls posted to the window, so whatever it put off until the
    // drop event ended runs before the checks, without a full event loop.
    QCoreApplication::sendPostedEvents(m_window, QEvent::MetaCall);
    return taken;
}

void DropsTest::sortsByKind_data() {
    QTest::addColumn<QStringList>("dropped");  // under the work folder; "dir/" is a folder
    QTest::addColumn<QString>("lyrics");
    QTest::addColumn<QStringList>("audio");
    QTest::addColumn<QStringList>("refused");

    // Extensions match in any letter case; of two lyrics files only the first dropped is kept and
    // the second lands in no list, while recordings keep their drop order.
    QTest::newRow("lyrics and recordings in any case")
        << QStringList{"a.LRC", "b.lrc", "c.Mp3", "d.opus"} << "a.LRC"
        << QStringList{"c.Mp3", "d.opus"} << QStringList{};
    // A folder is refused even when its name ends in a lyrics or recording extension; the real
    // file z.lrc is still taken.
    QTest::newRow("folders named as files") << QStringList{"x.lrc/", "y.mp3/", "z.lrc"} << "z.lrc"
                                            << QStringList{} << QStringList{"x.lrc", "y.mp3"};
    QTest::newRow("other kinds") << QStringList{"notes.txt", "sheet.cue", "readme"} << ""
                                 << QStringList{}
                                 << QStringList{"notes.txt", "sheet.cue", "readme"};
}

// Kinds are told by extension, folders by the disk, whatever their names.
void DropsTest::sortsByKind() {
    QFETCH(QStringList, dropped);
    QFETCH(QString, lyrics);
    QFETCH(QStringList, audio);
    QFETCH(QStringList, refused);

    const QDir work(m_work->path());
    QStringList paths;
    // Names are taken by value so chop() leaves the data row alone; a trailing slash makes a
    // folder, any other name an empty file, since only kind and disk matter.
    for (QString name : dropped) {
        if (name.endsWith(QLatin1Char('/'))) {
            name.chop(1);
            QVERIFY(work.mkdir(name));
        } else {
            QFile file(work.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        paths << native(work.filePath(name));
    }
    const auto full = [&work](const QStringList& names) {
        QStringList out;
        for (const QString& name : names)
            out << native(work.filePath(name));
        return out;
    };
    const SortedDrop sorted = sortDrop(paths);
    QCOMPARE(sorted.lyrics, lyrics.isEmpty() ? QString() : native(work.filePath(lyrics)));
    QCOMPARE(sorted.audio, full(audio));
    QCOMPARE(sorted.refused, full(refused));
    // As many reasons as refused paths, and none empty, so a message can say why each was left
    // out.
    QCOMPARE(sorted.reasons.size(), sorted.refused.size());
    for (const QString& reason : sorted.reasons)
        QVERIFY(!reason.isEmpty());
}

void DropsTest::recordingsSetOneCutSource_data() {
    QTest::addColumn<int>("sourceBefore");
    QTest::addColumn<bool>("cutAudioBefore");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("answer");  // empty: no question is asked
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("cutAudio");
    QTest::addColumn<QString>("audioInput");
    QTest::addColumn<QStringList>("pieces");

    const int length = int(CutSource::Length);
    const int times = int(CutSource::Times);
    const int pieces = int(CutSource::AudioParts);
    const QStringList before{"/m/old1.mp3", "/m/old2.mp3"};
    // Several recordings become the audio pieces: the source turns to AudioParts, cutting is
    // switched off, the saved recording stays, and the pieces sort by their numbers, p2 before
    // p10.
    QTest::newRow("several replace the times and the recording")
        << times << true << QStringList{"/m/p10.wav", "/m/p2.wav"} << "" << pieces << false
        << "/m/rec.mp3" << QStringList{"/m/p2.wav", "/m/p10.wav"};
    QTest::newRow("several replace the pieces before")
        << pieces << false << QStringList{"/m/n2.wav", "/m/n1.wav"} << "" << pieces << false
        << "/m/rec.mp3" << QStringList{"/m/n1.wav", "/m/n2.wav"};
    // One recording over times or length becomes the recording to cut and switches cutting on,
    // leaving the pieces alone; a lyrics file in the same drop is not a second recording.
    QTest::newRow("one is cut with the times") << times << false << QStringList{"/m/song.flac"}
                                               << "" << times << true << "/m/song.flac" << before;
    QTest::newRow("one is cut with the length, lyrics beside it")
        << length << false << QStringList{"/m/song.lrc", "/m/song.mp3"} << "" << length << true
        << "/m/song.mp3" << before;
    // One recording over audio pieces asks first; choosing to cut it moves the source to Length.
    QTest::newRow("one over pieces: cut it instead")
        << pieces << false << QStringList{"/m/song.lrc", "/m/song.mp3"} << kCutToo << length << true
        << "/m/song.mp3" << before;
    // Adding appends the file after the existing pieces without sorting: old0 lands after old2.
    QTest::newRow("one over pieces: add it")
        << pieces << false << QStringList{"/m/old0.mp3"} << kAddPiece << pieces << false
        << "/m/rec.mp3" << (before + QStringList{"/m/old0.mp3"});
    QTest::newRow("one over pieces: cancelled")
        << pieces << false << QStringList{"/m/x.mp3"} << kCancel << pieces << false << "/m/rec.mp3"
        << before;
}

// Each drop leaves one cut source and, with a recording to cut, only beside a source
// that has no sound of its own; what it did is kept and shows in the summary.
void DropsTest::recordingsSetOneCutSource() {
    QFETCH(int, sourceBefore);
    QFETCH(bool, cutAudioBefore);
    QFETCH(QStringList, dropped);
    QFETCH(QString, answer);
    QFETCH(int, source);
    QFETCH(bool, cutAudio);
    QFETCH(QString, audioInput);
    QFETCH(QStringList, pieces);

    SplitOptions start;
    start.cutSource = CutSource(sourceBefore);
    start.cutTimes = QStringLiteral("1:00");
    start.audioParts = natives({"/m/old1.mp3", "/m/old2.mp3"});
    start.cutAudio = cutAudioBefore;
    start.audioInput = native("/m/rec.mp3");
    saveOptions(start);
    makeWindow();
    const QString summaryBefore = child<QPushButton>("CmdOptionsSummary")->accessibleName();

    // Queues the label the fake platform gives as its next answer; rows without one queue nothing
    // and expect no question.
    if (!answer.isEmpty())
        m_platform->nextAnswers = {answer};
    QVERIFY(drop(m_window, natives(dropped)));

    QCOMPARE(m_platform->questions.size(), answer.isEmpty() ? 0 : 1);
    if (!answer.isEmpty()) {
        const Choices& choices = m_platform->questions.first().choices;
        // The question offers the three labels in this order, Escape meaning the third, and names
        // the dropped recording, the last path in every row that asks.
        QCOMPARE(choices.labels, (QStringList{kCutToo, kAddPiece, kCancel}));
        QCOMPARE(choices.escapeIndex, 2);
        QVERIFY(m_platform->questions.first().text.contains(QFileInfo(dropped.last()).fileName()));
    }
    QVERIFY(m_platform->messages.isEmpty());
    // Options are read back from settings, so this checks what the drop saved, not only what the
    // window shows.
    const SplitOptions kept = loadOptions();
    QCOMPARE(int(kept.cutSource), source);
    QCOMPARE(kept.cutAudio, cutAudio);
    QCOMPARE(kept.audioInput, native(audioInput));
    QCOMPARE(kept.audioParts, natives(pieces));
    QCOMPARE(kept.cutTimes, QStringLiteral("1:00"));
    // The hour, minute and second boxes are enabled only while the source is Length.
    for (const char* name : {"TxtHour", "TxtMin", "TxtSec"})
        QCOMPARE(child<QLineEdit>(name)->isEnabled(), source == int(CutSource::Length));
    auto* summary = child<QPushButton>("CmdOptionsSummary");
    // The summary button shows only for non-default options, and its accessible name must change
    // whenever the summary text does.
    QCOMPARE(summary->isVisible(), !kept.isDefault());
    if (optionsSummary(kept) != optionsSummary(start))
        QVERIFY(summary->accessibleName() != summaryBefore);
}

// Folders and files of other kinds are named in one message, and the rest of the drop
// is still taken.
void DropsTest::unusableFilesAreNamed() {
    const QDir work(m_work->path());
    QVERIFY(work.mkdir(QStringLiteral("album")));
    for (const char* name : {"notes.txt", "song.lrc"}) {
        QFile file(work.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString folder = native(work.filePath(QStringLiteral("album")));
    const QString notes = native(work.filePath(QStringLiteral("notes.txt")));
    const QString lyrics = native(work.filePath(QStringLiteral("song.lrc")));
    auto* text1 = child<QLineEdit>("Text1");

    QVERIFY(drop(text1, {folder, notes, lyrics}));

    // Text1 takes the lyrics although two unusable paths came with them.
    QCOMPARE(text1->text(), lyrics);
    QCOMPARE(m_platform->messages.size(), 1);
    const FakePlatform::Message& message = m_platform->messages.first();
    QCOMPARE(message.kind, MessageKind::Warning);
    // The headline names each unusable item by file name only, in drop order, on one line; the
    // detail gives one line per item, opening with its full native path in quotes.
    QCOMPARE(message.text, QStringLiteral("不能使用拖入的“album”、“notes.txt”"));
    QVERIFY(!message.text.contains(QLatin1Char('\n')));
    const QStringList lines = message.detail.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("“%1”：").arg(folder)), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("“%1”：").arg(notes)), qPrintable(lines.at(1)));
    QVERIFY(loadOptions().isDefault());

    // A drop of nothing usable changes nothing but says so.
    m_platform->messages.clear();
    // Dropping only the folder on the window leaves Text1 with the lyrics from before.
    QVERIFY(drop(m_window, {folder}));
    QCOMPARE(text1->text(), lyrics);
    QCOMPARE(m_platform->messages.size(), 1);
    QCOMPARE(m_platform->messages.first().text, QStringLiteral("不能使用拖入的“album”"));
}

void DropsTest::everyBoxTakesAPath_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("dropped");  // under the work folder
    QTest::addColumn<QString>("text1");    // Text1 afterwards, under the work folder
    QTest::addColumn<QString>("folder");   // TxtSavePath afterwards, under the work folder

    // The folder itself dropped on the output box shows with a trailing separator, and Text1 stays
    // empty.
    QTest::newRow("folder on the output box") << "TxtSavePath"
                                              << "/out"
                                              << ""
                                              << "/out/";
    QTest::newRow("file on the output box") << "TxtSavePath"
                                            << "/out/song.lrc"
                                            << ""
                                            << "/out/";
    // Lyrics dropped on any box that holds no path go to Text1 as a window drop would, and their
    // folder fills the output box.
    for (const char* box : {"TxtNamePrefix", "TxtHour", "TxtMin", "TxtSec"}) {
        QTest::addRow("lyrics on %s", box) << box << "/out/song.lrc"
                                           << "/out/song.lrc"
                                           << "/out/";
    }
}

// No box shows the address a file manager drags: the output box takes the folder, the
// boxes that hold no path pass the files on as the window does.
void DropsTest::everyBoxTakesAPath() {
    QFETCH(QString, box);
    QFETCH(QString, dropped);
    QFETCH(QString, text1);
    QFETCH(QString, folder);

    const QString work = m_work->path();
    QVERIFY(QDir(work).mkdir(QStringLiteral("out")));
    QFile lyrics(work + QStringLiteral("/out/song.lrc"));
    QVERIFY(lyrics.open(QIODevice::WriteOnly));
    auto* target = child<QLineEdit>(qPrintable(box));
    QVERIFY(target != nullptr);
    // Snapshot of every line edit's text by object name, to show the time boxes keep what they
    // held.
    const QMap<QString, QString> before = [this] {
        QMap<QString, QString> texts;
        for (QLineEdit* b : m_window->findChildren<QLineEdit*>())
            texts[b->objectName()] = b->text();
        return texts;
    }();

    QVERIFY(drop(target, {native(work + dropped)}));

    for (QLineEdit* b : m_window->findChildren<QLineEdit*>())
        QVERIFY2(!b->text().contains(QStringLiteral("file:")), qPrintable(b->objectName()));
    QCOMPARE(child<QLineEdit>("Text1")->text(), text1.isEmpty() ? QString() : native(work + text1));
    QCOMPARE(child<QLineEdit>("TxtSavePath")->text(), native(work + folder));
    // The name prefix box ends with the lyrics' base name, song; the time boxes keep their earlier
    // text.
    if (box != QLatin1String("TxtSavePath"))
        QCOMPARE(target->text(), box == QLatin1String("TxtNamePrefix") ? QStringLiteral("song")
                                                                       : before.value(box));
    QVERIFY(m_platform->messages.isEmpty());
}

void DropsTest::optionBoxesTakeAPath_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("dropped");
    // Each row pairs a cut source with the options box it enables and a file of that box's kind;
    // the file is never created.
    QTest::newRow("CUE sheet") << int(CutSource::CueSheet) << "TxtCueSheet"
                               << "/album.cue";
    QTest::newRow("chapters") << int(CutSource::Chapters) << "TxtChapters"
                              << "/book.m4b";
    QTest::newRow("recording") << int(CutSource::Length) << "TxtAudio"
                               << "/song.flac";
}

// A file dropped on a box of 选项 names that box's file, as its path.
void DropsTest::optionBoxesTakeAPath() {
    QFETCH(int, source);
    QFETCH(QString, box);
    QFETCH(QString, dropped);

    SplitOptions start;
    start.cutSource = CutSource(source);
    start.cutAudio = true;
    start.audioInput = QStringLiteral("before");
    saveOptions(start);
    makeWindow();
    m_window->showOptions();
    auto* options = m_window->findChild<OptionsWindow*>();
    QVERIFY(options != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(options));
    auto* target = options->findChild<QLineEdit*>(box);
    QVERIFY(target != nullptr);
    QVERIFY(target->isEnabled());

    // The dropped file does not exist, so the box takes the path as dropped without asking the
    // disk.
    const QString path = native(m_work->path() + dropped);
    const auto data = fileDrop({path});
    QVERIFY(dragAndDrop(target, data.get()));
    QCOMPARE(target->text(), path);
}

// Creates the application object and runs each private slot, with init() and cleanup() around
// every test function.
QTEST_MAIN(DropsTest)
#include "drops_test.moc"
