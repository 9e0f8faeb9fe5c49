// The request the main window makes of its boxes and options, through the engine's one
// request builder: choices that cannot go together are refused before any work, however
// the window came to hold them, and the files the request reads are never replaced.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "engine/messages.h"
#include "tests/support/fake_platform.h"
#include "ui/failure_detail.h"
#include "ui/main_window.h"
#include "ui/options_window.h"

using namespace tesmoro;
using namespace tesmoro::ui;

namespace {

// Returns true only when the file opens and every byte is written; a failed open or a short write
// gives false, which each caller turns into a test failure with QVERIFY.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as an empty array, so comparing it against expected contents
// fails the check instead of stopping the test.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Drops `paths` onto `target` as a file manager does.
void dropFiles(QWidget* target, const QStringList& paths) {
    // The data lives on the stack: both events hold only a pointer to it, and sendEvent delivers
    // them synchronously, so it outlives their handling.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // The target's own rectangle, so the point is in the target's local coordinates.
    const QPoint middle = target->rect().center();
    // Enter is sent before drop, the order a real drag produces. No drag manager is involved, so
    // this works on the offscreen platform too.
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Finds a descendant of the given type by object name, searching all levels below the window.
template <typename T>
T* control(QWidget& window, const char* name) {
    return window.findChild<T*>(QLatin1String(name));
}

// Two timed lines, at 1 s and at 2 min 30 s, with CR LF endings. A cut at 2:00 leaves exactly
// "[00:01.00]a\r\n" in the first piece, which neverReplacesTheCueSheet checks.
constexpr const char* kLyrics = "[00:01.00]a\r\n[02:30.00]b\r\n";

}  // namespace

// The settings folder lasts the whole run. The window, fake platform and both temporary folders
// are made anew by init and dropped by cleanup, so no case sees another's files or answers.
class SplitRequestTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusesARecordingWithAudioPieces_data();
    void refusesARecordingWithAudioPieces();
    void refusesARecordingNamedLikeTheLyrics();
    void neverReplacesTheCueSheet();

private:
    QLineEdit* box(const char* name) const {
        return m_window->findChild<QLineEdit*>(QLatin1String(name));
    }
    // Absolute path inside the work folder, where the inputs and any pieces are written.
    QString inWork(const QString& name) const { return QDir(m_work->path()).filePath(name); }
    void setOptions(const std::function<void(OptionsWindow&)>& change);
    // Clicks the start button as a user would, so the window's own start handling builds and
    // checks the request.
    void start() {
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("CmdStart")),
                          Qt::LeftButton);
    }
    // The work listing is sorted by name and must equal `files` exactly, so callers list the files
    // in name order. An empty scratch folder, a visible window and no quit request together show
    // the refusal came before any work.
    void expectNothingWritten(const QStringList& files) const {
        QCOMPARE(QDir(m_work->path()).entryList(QDir::Files, QDir::Name), files);
        QVERIFY(QDir(m_scratch->path()).isEmpty());
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_platform->quitRequests, 0);
    }

    // Declared before the window, whose constructor takes it by reference.
    std::unique_ptr<FakePlatform> m_platform;
    std::unique_ptr<QTemporaryDir> m_settings;
    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<QTemporaryDir> m_work;
    // Becomes null if the window deletes itself, and deleting a null pointer in cleanup does
    // nothing.
    QPointer<MainWindow> m_window;
};

// The options are kept in a folder of the test's own, and every case starts from none.
void SplitRequestTest::initTestCase() {
    m_settings = std::make_unique<QTemporaryDir>();
    QVERIFY(m_settings->isValid());
    // Every QSettings in native format and user scope now reads and writes under this folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings->path());
}

void SplitRequestTest::init() {
    // Clears the options a previous case saved, so each case starts from the defaults.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velkarn"),
              QStringLiteral("Tesmoro"))
        .clear();
    m_platform = std::make_unique<FakePlatform>();
    m_scratch = std::make_unique<QTemporaryDir>();
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
    QVERIFY(m_work->isValid());
    // The path goes through the local file name encoding before becoming a std::filesystem::path.
    // The lambda copies it, so it stays valid after init returns.
    const std::filesystem::path scratch = QFile::encodeName(m_scratch->path()).toStdString();
    m_window = new MainWindow(*m_platform, [scratch] { return scratch; });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Written after the window is shown, into the work folder, not the scratch folder the window
    // is given.
    QVERIFY(writeFile(inWork(QStringLiteral("song.lrc")), kLyrics));
}

// The window goes first, because it holds a reference to the platform deleted last.
void SplitRequestTest::cleanup() {
    delete m_window;
    m_work.reset();
    m_scratch.reset();
    m_platform.reset();
}

// Opens the options window with its button, lets `change` set its controls, then confirms with OK.
void SplitRequestTest::setOptions(const std::function<void(OptionsWindow&)>& change) {
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("CmdOptions")),
                      Qt::LeftButton);
    auto* options = m_window->findChild<OptionsWindow*>();
    QVERIFY(options != nullptr);
    change(*options);
    QTest::mouseClick(options->findChild<QPushButton*>(QStringLiteral("CmdOK")), Qt::LeftButton);
    // Runs pending deferred deletions, so an options window scheduled with deleteLater is really
    // gone before the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window->findChild<OptionsWindow*>() == nullptr);
}

void SplitRequestTest::refusesARecordingWithAudioPieces_data() {
    QTest::addColumn<bool>("byDrops");
    QTest::newRow("chosen in the options window") << false;
    // A drop of several pieces, then a drop of one recording, asks which is meant and
    // never sets both.
    QTest::newRow("dropped one after the other") << true;
}

// By drops, the pieces go in first and then one recording. Queued calls are then run so the
// question gets asked; exactly one question is expected. That row ends there: it checks only that
// the saved options never hold both a recording to cut and audio pieces.
void SplitRequestTest::refusesARecordingWithAudioPieces() {
    QFETCH(bool, byDrops);
    const QStringList pieces{inWork(QStringLiteral("p1.mp3")), inWork(QStringLiteral("p2.mp3"))};
    const QString recording = inWork(QStringLiteral("rec.mp3"));
    for (const QString& file : pieces + QStringList{recording})
        QVERIFY(writeFile(file, "not really sound"));
    if (byDrops) {
        dropFiles(box("Text1"), pieces);
        dropFiles(box("Text1"), {recording});
        QCoreApplication::sendPostedEvents(m_window, QEvent::MetaCall);
        QCOMPARE(m_platform->questions.size(), 1);
        const SplitOptions kept = loadOptions();
        QVERIFY(!(kept.cutAudio && kept.cutSource == CutSource::AudioParts));
        return;
    } else {
        // The fake platform answers the pieces button's file dialog with these two paths.
        m_platform->nextOpenFiles = pieces;
        setOptions([&recording](OptionsWindow& w) {
            control<QRadioButton>(w, "OptPieces")->click();
            control<QPushButton>(w, "CmdAudioPieces")->click();
            control<QCheckBox>(w, "ChkCutAudio")->setChecked(true);
            control<QLineEdit>(w, "TxtAudio")->setText(recording);
        });
    }
    box("Text1")->setText(inWork(QStringLiteral("song.lrc")));
    start();

    // Exactly one warning, its text and detail matching the refusal, and the four inputs alone in
    // the work folder.
    QCOMPARE(m_platform->messages.size(), 1);
    QCOMPARE(m_platform->messages.first().kind, MessageKind::Warning);
    QCOMPARE(m_platform->messages.first().text, QString::fromUtf8(messages::kAudioWithPieces));
    QCOMPARE(m_platform->messages.first().detail, describeRefusal(RefusalReason::AudioWithPieces));
    expectNothingWritten({"p1.mp3", "p2.mp3", "rec.mp3", "song.lrc"});
}

// Its pieces would be song1.lrc, song2.lrc: the lyrics' own names.
void SplitRequestTest::refusesARecordingNamedLikeTheLyrics() {
    // A recording whose name ends in .lrc, like the lyrics, with a single cut at 2:00.
    const QString recording = inWork(QStringLiteral("rec.lrc"));
    QVERIFY(writeFile(recording, "not really sound"));
    setOptions([&recording](OptionsWindow& w) {
        control<QRadioButton>(w, "OptTimes")->click();
        control<QLineEdit>(w, "TxtCutTimes")->setText(QStringLiteral("2:00"));
        control<QCheckBox>(w, "ChkCutAudio")->setChecked(true);
        control<QLineEdit>(w, "TxtAudio")->setText(recording);
    });
    box("Text1")->setText(inWork(QStringLiteral("song.lrc")));
    start();

    QCOMPARE(m_platform->messages.size(), 1);
    QCOMPARE(m_platform->messages.first().text, QString::fromUtf8(messages::kLrcRecording));
    QCOMPARE(m_platform->messages.first().detail, describeRefusal(RefusalReason::LrcRecording));
    expectNothingWritten({"rec.lrc", "song.lrc"});
}

// The job protects the sheet it reads: the window passes only the path.
void SplitRequestTest::neverReplacesTheCueSheet() {
    // Two tracks, the second starting at 02:00:00. Saved as song2.lrc, the very name the second
    // piece of song.lrc would take.
    const QByteArray sheet =
        "FILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
        "  TRACK 02 AUDIO\r\n    INDEX 01 02:00:00\r\n";
    const QString sheetPath = inWork(QStringLiteral("song2.lrc"));
    QVERIFY(writeFile(sheetPath, sheet));
    setOptions([&sheetPath](OptionsWindow& w) {
        control<QRadioButton>(w, "OptCue")->click();
        control<QLineEdit>(w, "TxtCueSheet")->setText(sheetPath);
    });
    box("Text1")->setText(inWork(QStringLiteral("song.lrc")));
    start();

    QCOMPARE(m_platform->messages.size(), 1);
    QCOMPARE(m_platform->messages.first().text, QString::fromUtf8(messages::kJobFailed));
    QCOMPARE(m_platform->messages.first().detail,
             QStringLiteral("无法创建“%1”：它就是输入文件").arg(sheetPath));
    // The sheet keeps its bytes, while song1.lrc holds only the line before 2:00. So the job
    // writes the first piece, then fails on the second, and the window stays open.
    QCOMPARE(readFile(sheetPath), sheet);
    QCOMPARE(readFile(inWork(QStringLiteral("song1.lrc"))), QByteArray("[00:01.00]a\r\n"));
    QVERIFY(m_window->isVisible());
}

QTEST_MAIN(SplitRequestTest)
#include "split_request_test.moc"
