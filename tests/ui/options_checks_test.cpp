// 选项's 确定 checks every entry in use before it takes the choices: the list of times,
// that each named file is there and is a file, and that the pieces and the recording are
// audio the module reads. A bad entry keeps the window open, marked, with the fault
// beside it. Remembered files that have gone are marked when the window opens, named
// in the main window's summary, and refuse a split before any work.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdint>
#include <memory>

#include "engine/messages.h"
#include "tests/support/fake_platform.h"
#include "ui/main_window.h"
#include "ui/options_window.h"
#include "ui/split_options.h"

using namespace tesmoro;
using namespace tesmoro::ui;

namespace {

// Returns true only when the file opens for writing and every byte is written. A short write
// counts as failure, so the callers' QVERIFY stops before a test runs on a partial file.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One second of silence as 16-bit mono PCM at 8 kHz: the smallest file that is surely
// audio to any reader.
QByteArray silentWav() {
    // Mono at 8000 samples a second, so one second is 8000 samples. At two bytes each, that is
    // 16000 bytes of sample data.
    const std::uint32_t samples = 8000;
    const std::uint32_t dataBytes = samples * 2;
    QByteArray wav;
    // Writes `v` low byte first, as RIFF requires. For example, 16 becomes the bytes 10 00 00 00.
    const auto put32 = [&wav](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // Low byte first, then the high byte; `v >> 8` of a 16-bit value is already below 256.
    const auto put16 = [&wav](std::uint16_t v) {
        wav.append(static_cast<char>(v & 0xFF));
        wav.append(static_cast<char>(v >> 8));
    };
    wav.append("RIFF");
    // The RIFF size counts everything after its own 8-byte header: "WAVE" (4), "fmt " and its size
    // (8), the 16-byte format body, and "data" and its size (8). That makes 36, plus the samples:
    // 36 + 16000 = 16036.
    put32(36 + dataBytes);
    wav.append("WAVEfmt ");
    // The PCM format body is 16 bytes: the five fields that follow.
    put32(16);
    put16(1);     // PCM
    put16(1);     // mono
    put32(8000);  // samples a second
    // Byte rate: 8000 samples × 1 channel × 2 bytes = 16000. The next two fields are the block
    // size (2 bytes) and the bits per sample (16).
    put32(16000);
    put16(2);
    put16(16);
    wav.append("data");
    put32(dataBytes);
    // All-zero 16-bit samples are silence.
    wav.append(QByteArray(static_cast<qsizetype>(dataBytes), '\0'));
    return wav;
}

// Text under an audio file's name: a file no audio reader takes.
QByteArray notSound() {
    // 28 bytes of text repeated 200 times gives 5600 bytes. The tests store it under the name
    // "words.flac", so only its content, not its name, can make a reader refuse it.
    return QByteArray("These are words, not sound.\n").repeated(200);
}

// Looks up a child by object name and never returns null. A missing control stops the whole run
// with qFatal instead of failing one check, so callers use the pointer without testing it.
template <typename T>
T* control(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    if (found == nullptr)
        qFatal("no control %s", name);
    return found;
}

}  // namespace

// Drives the options window through its 确定 button and the main window through its start button. A
// fake platform takes the place of real message boxes, so what the code would have shown can be
// read back from `messages`.
class OptionsChecksTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void badTimeListsKeepTheWindowOpen_data();
    void badTimeListsKeepTheWindowOpen();
    void timeListsThatReadAreTaken_data();
    void timeListsThatReadAreTaken();
    void namedFilesMustBeFiles_data();
    void namedFilesMustBeFiles();
    void aNamedFileThatIsThereIsTaken();
    void typingAgainClearsTheMark();
    void piecesAndTheRecordingMustBeAudio_data();
    void piecesAndTheRecordingMustBeAudio();
    void rememberedFilesThatAreGoneAreMarkedAtOpening();
    void rememberedFilesThatAreGoneAreNamedAndRefuseTheSplit();

private:
    // A fresh options window over `options`, shown.
    OptionsWindow* open(const SplitOptions& options);
    void pressOk();
    QString inWork(const QString& name) const { return QDir(m_work->path()).filePath(name); }
    // Whether `box` is marked and the line beside it (`fault`) says `words` (any words
    // when `words` is empty).
    void expectMarked(const char* box, const char* fault, const QString& words = {});

    // Rebuilt in init for each test function and each data row, so `messages` and `quitRequests`
    // start empty every time.
    std::unique_ptr<FakePlatform> m_platform;
    // A fresh temporary folder per row. It is removed in cleanup, so files and FIFOs made by one
    // row never reach the next.
    std::unique_ptr<QTemporaryDir> m_work;
    // Made once in initTestCase and kept for the whole run. Settings from every test land here
    // rather than in the user's own settings.
    std::unique_ptr<QTemporaryDir> m_settings;
    // A QPointer becomes null if the window is destroyed elsewhere, and deleting null does
    // nothing. This lets open and cleanup delete it without checking.
    QPointer<OptionsWindow> m_window;
};

void OptionsChecksTest::initTestCase() {
    m_settings = std::make_unique<QTemporaryDir>();
    QVERIFY(m_settings->isValid());
    // Sends user-scope native QSettings into the temporary folder. It comes before any window or
    // saveOptions call, so each of them reads and writes there.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings->path());
}

void OptionsChecksTest::init() {
    m_platform = std::make_unique<FakePlatform>();
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
}

void OptionsChecksTest::cleanup() {
    // The window was built over `*m_platform`, so it is deleted before the platform is reset.
    delete m_window;
    m_platform.reset();
    m_work.reset();
}

OptionsWindow* OptionsChecksTest::open(const SplitOptions& options) {
    // Only one options window exists at a time; the one from an earlier call in the same test goes
    // first.
    delete m_window;
    // Built with no parent, so the test owns it through `m_window`. It is shown rather than run
    // with exec: there is no modal loop, and after a click, `isVisible()` and `result()` tell
    // whether the dialog accepted.
    m_window = new OptionsWindow(*m_platform, options, nullptr);
    m_window->show();
    return m_window;
}

void OptionsChecksTest::pressOk() {
    QTest::mouseClick(control<QPushButton>(*m_window, "CmdOK"), Qt::LeftButton);
}

void OptionsChecksTest::expectMarked(const char* box, const char* fault, const QString& words) {
    QWidget* entry = control<QWidget>(*m_window, box);
    auto* line = control<QLabel>(*m_window, fault);
    // The mark is the dynamic property "entryFault" on the entry itself. The object name goes into
    // the failure text so the failing box is named.
    QVERIFY2(entry->property("entryFault").toBool(), box);
    // isVisibleTo checks the label against the window, not against the screen.
    QVERIFY2(line->isVisibleTo(m_window), fault);
    QVERIFY(!line->text().isEmpty());
    if (!words.isEmpty())
        QCOMPARE(line->text(), words);
    // Assistive tools hear the fault with the box.
    QCOMPARE(entry->accessibleDescription(), line->text());
}

void OptionsChecksTest::badTimeListsKeepTheWindowOpen_data() {
    QTest::addColumn<QString>("times");
    QTest::addColumn<QString>("fault");
    // The fault names times by position, counting from 1: an empty piece between two commas is the
    // 2nd, and a list with nothing typed fails at the 1st.
    QTest::newRow("two commas in a row") << "1:00,,2:00"
                                         << "第 2 个时间是空的：两个逗号之间或列表首尾缺少时间";
    QTest::newRow("two full-width commas in a row")
        << "1:00，，2:00"
        << "第 2 个时间是空的：两个逗号之间或列表首尾缺少时间";
    QTest::newRow("nothing typed") << ""
                                   << "第 1 个时间是空的：两个逗号之间或列表首尾缺少时间";
    // A space separates times here, so "半" is the 2nd entry. In the last row, "、" separates them,
    // and "1:00" is compared with the 2:00 before it.
    QTest::newRow("a word") << "1:00 半"
                            << "第 2 个时间“半”无法读取，应写作 [[时:]分:]秒[.小数]";
    QTest::newRow("out of order") << "2:00、1:00"
                                  << "第 2 个时间“1:00”不晚于前一个时间 02:00.00";
}

void OptionsChecksTest::badTimeListsKeepTheWindowOpen() {
    QFETCH(QString, times);
    QFETCH(QString, fault);
    SplitOptions options;
    options.cutSource = CutSource::Times;
    options.cutTimes = times;
    open(options);
    // Nothing is marked before 确定 checks.
    QVERIFY(!control<QLabel>(*m_window, "LblCutTimesFault")->isVisibleTo(m_window));

    pressOk();

    QVERIFY(m_window->isVisible());
    // Nothing accepted the dialog, so its result is still Rejected.
    QCOMPARE(m_window->result(), int(QDialog::Rejected));
    expectMarked("TxtCutTimes", "LblCutTimesFault", fault);
    // A bad entry is reported only beside its box; no message box goes through the platform.
    QVERIFY(m_platform->messages.isEmpty());
}

void OptionsChecksTest::timeListsThatReadAreTaken_data() {
    QTest::addColumn<QString>("times");
    QTest::newRow("commas") << "1:00,2:00";
    QTest::newRow("full-width commas") << "1:00，2:00，3:00";
    QTest::newRow("enumeration commas") << "1:00、2:00";
    QTest::newRow("spaces and line ends") << "1:00  2:00\n3:00\n";
}

void OptionsChecksTest::timeListsThatReadAreTaken() {
    QFETCH(QString, times);
    SplitOptions options;
    options.cutSource = CutSource::Times;
    options.cutTimes = times;
    open(options);
    pressOk();
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->result(), int(QDialog::Accepted));
    // The accepted list is kept exactly as typed, separators and line ends included.
    QCOMPARE(m_window->options().cutTimes, times);
}

void OptionsChecksTest::namedFilesMustBeFiles_data() {
    QTest::addColumn<int>("source");    // a CutSource, or -1 for the recording
    QTest::addColumn<QString>("name");  // under the work folder; "" for an empty box
    QTest::addColumn<QString>("fault");

    // -1 leaves cutSource at the default from SplitOptions and tests the recording box instead.
    const int recording = -1;
    QTest::newRow("a CUE sheet that is not there") << int(CutSource::CueSheet) << "gone.cue"
                                                   << "找不到该文件";
    QTest::newRow("a CUE sheet that is a folder") << int(CutSource::CueSheet) << "folder"
                                                  << "这不是普通文件";
    QTest::newRow("a CUE sheet that is a FIFO") << int(CutSource::CueSheet) << "fifo"
                                                << "这不是普通文件";
    QTest::newRow("no CUE sheet named") << int(CutSource::CueSheet) << ""
                                        << "请选择CUE文件";
    QTest::newRow("a chapters file that is not there") << int(CutSource::Chapters) << "gone.m4b"
                                                       << "找不到该文件";
    QTest::newRow("no chapters file named") << int(CutSource::Chapters) << ""
                                            << "请选择带章节的文件";
    QTest::newRow("a recording that is not there") << recording << "gone.mp3"
                                                   << "找不到该文件";
    QTest::newRow("a recording that is a folder") << recording << "folder"
                                                  << "这不是普通文件";
    QTest::newRow("no recording named") << recording << ""
                                        << "请选择音频文件";
    QTest::newRow("a piece that is not there") << int(CutSource::AudioParts) << "gone.mp3"
                                               << "“gone.mp3”：找不到该文件";
    QTest::newRow("no pieces chosen") << int(CutSource::AudioParts) << ""
                                      << "请选择音频分段";
}

void OptionsChecksTest::namedFilesMustBeFiles() {
    QFETCH(int, source);
    QFETCH(QString, name);
    QFETCH(QString, fault);
    // Each row gets a fresh work folder, so the folder and the FIFO are made anew every time. Both
    // exist, but neither is a regular file.
    QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral("folder")));
    // POSIX mkfifo makes a named pipe, owner read and write only. It returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(inWork(QStringLiteral("fifo"))).constData(), 0600), 0);
    // An empty name must give an empty path. `inWork("")` would be the work folder itself, which
    // would be reported as not a regular file instead of as nothing chosen.
    const QString path = name.isEmpty() ? QString() : inWork(name);

    SplitOptions options;
    // The recording's box and label are the defaults; the switch replaces them for the other
    // sources.
    const char* box = "TxtAudio";
    const char* line = "LblAudioFault";
    if (source == -1) {
        options.cutAudio = true;
        options.audioInput = path;
    } else {
        options.cutSource = static_cast<CutSource>(source);
        switch (options.cutSource) {
            case CutSource::CueSheet:
                options.cueSheet = path;
                box = "TxtCueSheet";
                line = "LblCueSheetFault";
                break;
            case CutSource::Chapters:
                options.chaptersFile = path;
                box = "TxtChapters";
                line = "LblChaptersFault";
                break;
            // Covers CutSource::AudioParts, the only other source the data uses.
            default:
                // An empty path leaves the list empty, which gives the row where no pieces are
                // chosen.
                if (!path.isEmpty())
                    options.audioParts = {path};
                box = "LstAudioPieces";
                line = "LblAudioPiecesFault";
                break;
        }
    }
    open(options);
    pressOk();

    QVERIFY(m_window->isVisible());
    expectMarked(box, line, fault);
}

void OptionsChecksTest::aNamedFileThatIsThereIsTaken() {
    const QString sheet = inWork(QStringLiteral("a.cue"));
    QVERIFY(writeFile(sheet, "FILE \"a.wav\" WAVE\n"));
    SplitOptions options;
    options.cutSource = CutSource::CueSheet;
    // The window opens over a sheet that is not there; this case is checked on its own further
    // down.
    options.cueSheet = inWork(QStringLiteral("gone.cue"));
    open(options);
    // Replacing the text with a file that exists is enough for 确定 to take it.
    control<QLineEdit>(*m_window, "TxtCueSheet")->setText(sheet);
    pressOk();
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->result(), int(QDialog::Accepted));
}

// What is typed again is no longer marked; 确定 checks it anew.
void OptionsChecksTest::typingAgainClearsTheMark() {
    SplitOptions options;
    options.cutSource = CutSource::Times;
    options.cutTimes = QStringLiteral("1:00,,2:00");
    open(options);
    pressOk();
    expectMarked("TxtCutTimes", "LblCutTimesFault");

    auto* times = control<QLineEdit>(*m_window, "TxtCutTimes");
    times->clear();
    // Keys are typed one at a time, so the edit sees real input, and the mark clears before 确定 is
    // pressed again.
    QTest::keyClicks(times, QStringLiteral("1:00 2:00"));
    // The property and the label are cleared as soon as the text changes, not at the next check.
    QVERIFY(!times->property("entryFault").toBool());
    QVERIFY(!control<QLabel>(*m_window, "LblCutTimesFault")->isVisibleTo(m_window));
    pressOk();
    QVERIFY(!m_window->isVisible());
}

void OptionsChecksTest::piecesAndTheRecordingMustBeAudio_data() {
    QTest::addColumn<QStringList>("pieces");  // names under the work folder
    QTest::addColumn<QString>("recording");   // "" for none
    QTest::addColumn<QString>("markedBox");   // "" when everything is taken
    QTest::addColumn<QString>("markedLine");
    QTest::addColumn<QString>("namedFile");  // the file the fault names

    QTest::newRow("pieces that are sound") << QStringList{"p1.wav", "p2.wav"} << ""
                                           << ""
                                           << ""
                                           << "";
    QTest::newRow("a recording that is sound") << QStringList{} << "rec.wav"
                                               << ""
                                               << ""
                                               << "";
    QTest::newRow("a piece of text") << QStringList{"p1.wav", "words.flac"} << ""
                                     << "LstAudioPieces"
                                     << "LblAudioPiecesFault"
                                     << "words.flac";
    QTest::newRow("a recording of text") << QStringList{} << "words.flac"
                                         << "TxtAudio"
                                         << "LblAudioFault"
                                         << "words.flac";
}

void OptionsChecksTest::piecesAndTheRecordingMustBeAudio() {
#ifndef TESMORO_TEST_AUDIO_MODULE
    // Skips every row before QFETCH when the audio module is not built in.
    QSKIP("built without the audio module");
#endif
    QFETCH(QStringList, pieces);
    QFETCH(QString, recording);
    QFETCH(QString, markedBox);
    QFETCH(QString, markedLine);
    QFETCH(QString, namedFile);
    // All three sound files and the text file are written in every row. Only the names in a row's
    // options are looked at.
    for (const QString& name :
         {QStringLiteral("p1.wav"), QStringLiteral("p2.wav"), QStringLiteral("rec.wav")})
        QVERIFY(writeFile(inWork(name), silentWav()));
    QVERIFY(writeFile(inWork(QStringLiteral("words.flac")), notSound()));

    SplitOptions options;
    // Without pieces, a single time keeps the cut source valid, so only the recording can be at
    // fault.
    if (!pieces.isEmpty()) {
        options.cutSource = CutSource::AudioParts;
        for (const QString& piece : pieces)
            options.audioParts << inWork(piece);
    } else {
        options.cutSource = CutSource::Times;
        options.cutTimes = QStringLiteral("0:01");
    }
    if (!recording.isEmpty()) {
        options.cutAudio = true;
        options.audioInput = inWork(recording);
    }
    open(options);
    pressOk();

    if (markedBox.isEmpty()) {
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_window->result(), int(QDialog::Accepted));
        return;
    }
    QVERIFY(m_window->isVisible());
    // No exact words are given here, only that the box is marked and the label is shown. The next
    // lines check that the fault starts with 无法读取音频文件 and names the file.
    expectMarked(qPrintable(markedBox), qPrintable(markedLine));
    const QString said = control<QLabel>(*m_window, qPrintable(markedLine))->text();
    QVERIFY2(said.contains(namedFile), qPrintable(said));
    QVERIFY2(said.startsWith(QStringLiteral("无法读取音频文件")), qPrintable(said));
}

void OptionsChecksTest::rememberedFilesThatAreGoneAreMarkedAtOpening() {
    SplitOptions options;
    options.cutSource = CutSource::CueSheet;
    options.cueSheet = inWork(QStringLiteral("gone.cue"));
    options.cutAudio = true;
    options.audioInput = inWork(QStringLiteral("gone.mp3"));
    // 确定 is never pressed. Both missing files are marked as the window opens, with the same words
    // 确定 would give.
    open(options);
    expectMarked("TxtCueSheet", "LblCueSheetFault", QStringLiteral("找不到该文件"));
    expectMarked("TxtAudio", "LblAudioFault", QStringLiteral("找不到该文件"));
    // Files of a source not in use are not looked at.
    QVERIFY(!control<QLabel>(*m_window, "LblChaptersFault")->isVisibleTo(m_window));
}

void OptionsChecksTest::rememberedFilesThatAreGoneAreNamedAndRefuseTheSplit() {
    const QString lyrics = inWork(QStringLiteral("song.lrc"));
    // A lyrics file that exists, with CRLF line ends, so that starting gets as far as the options
    // check.
    QVERIFY(writeFile(lyrics, "[00:01.00]a\r\n[03:00.00]b\r\n"));
    // The sheet is never written, so the saved options name a file that is gone.
    const QString sheet = inWork(QStringLiteral("album.cue"));
    SplitOptions options;
    options.cutSource = CutSource::CueSheet;
    options.cueSheet = sheet;
    // Saved into the temporary settings, so the main window built below starts from these options.
    saveOptions(options);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // encodeName gives the path in the platform's file-name encoding for std::filesystem.
    const std::filesystem::path scratchPath = QFile::encodeName(scratch.path()).toStdString();
    // The main window gets the scratch folder from this function. The checks at the end expect it
    // to stay empty.
    MainWindow window(*m_platform, [scratchPath] { return scratchPath; });
    window.show();
    auto* summary = control<QPushButton>(window, "CmdOptionsSummary");
    QVERIFY2(summary->toolTip().contains(QStringLiteral("找不到文件 album.cue")),
             qPrintable(summary->toolTip()));

    control<QLineEdit>(window, "Text1")->setText(lyrics);
    QTest::mouseClick(control<QPushButton>(window, "CmdStart"), Qt::LeftButton);

    // Exactly one warning reaches the platform: it names the gone sheet, and its detail is the
    // same 无法打开 text with the full path.
    QCOMPARE(m_platform->messages.size(), 1);
    QCOMPARE(m_platform->messages.first().kind, MessageKind::Warning);
    QCOMPARE(m_platform->messages.first().text, QString::fromUtf8(messages::kOptionFileGone));
    QCOMPARE(m_platform->messages.first().detail,
             QStringLiteral("无法打开“%1”：文件或文件夹不存在").arg(sheet));
    // Nothing was written beside the lyrics. The split was refused before any output.
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files), QStringList{"song.lrc"});
    QVERIFY(QDir(scratch.path()).isEmpty());
    // The refusal keeps the application running.
    QCOMPARE(m_platform->quitRequests, 0);
}

QTEST_MAIN(OptionsChecksTest)
#include "options_checks_test.moc"
