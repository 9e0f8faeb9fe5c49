// What the main window asks and answers around a split: an output folder typed without
// its separator, the question box and its keys, the completion's folder button, and a
// close during a split, which asks whether to stop.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "engine/messages.h"
#include "tests/support/fake_platform.h"
#include "ui/main_window.h"
#include "ui/pictures.h"
#include "ui/qt_platform.h"

using namespace tesmoro;
using namespace tesmoro::ui;

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Ten hours of lyrics, a line a minute: three hundred pieces of two minutes, enough
// for a split that a test stops half-way.
QByteArray longLyrics() {
    QByteArray lyrics;
    for (int minute = 0; minute < 600; ++minute)
        lyrics +=
            QStringLiteral("[%1:00.00]line %1\r\n").arg(minute, 2, 10, QLatin1Char('0')).toLatin1();
    return lyrics;
}

const QString kStop = QStringLiteral("停止");
const QString kGoOn = QStringLiteral("继续");
const QString kOpenFolder = QStringLiteral("打开文件夹");

}  // namespace

class WindowQuestionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void outputFolderTypedWithoutSeparator_data();
    void outputFolderTypedWithoutSeparator();
    void questionBoxKeys_data();
    void questionBoxKeys();
    void completionOffersTheFolder_data();
    void completionOffersTheFolder();
    void closeDuringSplitAsks_data();
    void closeDuringSplitAsks();
    void messageSignsAreDrawnForTheScale_data();
    void messageSignsAreDrawnForTheScale();

private:
    template <class T>
    T* child(const char* name) const {
        return m_window->findChild<T*>(QLatin1String(name));
    }
    QLineEdit* box(const char* name) const { return child<QLineEdit>(name); }
    // A fresh window whose job, once started, waits for `gate` before it writes.
    void makeWindow(std::shared_ptr<QSemaphore> gate = {});

    std::unique_ptr<FakePlatform> m_platform;
    std::unique_ptr<QTemporaryDir> m_settings;
    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<QTemporaryDir> m_work;
    QPointer<MainWindow> m_window;
};

void WindowQuestionsTest::initTestCase() {
    m_settings = std::make_unique<QTemporaryDir>();
    QVERIFY(m_settings->isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings->path());
}

void WindowQuestionsTest::init() {
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velkarn"),
              QStringLiteral("Tesmoro"))
        .clear();
    m_platform = std::make_unique<FakePlatform>();
    m_scratch = std::make_unique<QTemporaryDir>();
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
    QVERIFY(m_work->isValid());
    makeWindow();
}

void WindowQuestionsTest::cleanup() {
    delete m_window;
    m_work.reset();
    m_scratch.reset();
    m_platform.reset();
}

void WindowQuestionsTest::makeWindow(std::shared_ptr<QSemaphore> gate) {
    delete m_window;
    const std::filesystem::path scratch = QFile::encodeName(m_scratch->path()).toStdString();
    m_window = new MainWindow(*m_platform, [scratch, gate] {
        if (gate)
            gate->acquire();
        return scratch;
    });
    m_window->setProgressDelay(std::chrono::milliseconds(0));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void WindowQuestionsTest::outputFolderTypedWithoutSeparator_data() {
    QTest::addColumn<QString>("typed");    // under the work folder
    QTest::addColumn<bool>("makeOut");     // whether the folder "out" exists
    QTest::addColumn<QString>("shown");    // the output box after the start
    QTest::addColumn<QString>("written");  // the first piece, under the work folder
    QTest::addColumn<QString>("folder");   // the completion's folder, under the work folder

    QTest::newRow("existing folder") << "/out" << true << "/out/"
                                     << "/out/song1.lrc"
                                     << "/out/";
    QTest::newRow("existing folder with separator") << "/out/" << true << "/out/"
                                                    << "/out/song1.lrc"
                                                    << "/out/";
    QTest::newRow("folder with a dot") << "/out.d" << true << "/out.d/"
                                       << "/out.d/song1.lrc"
                                       << "/out.d/";
    // A text that names no folder is a start of the file names, as on the command line.
    QTest::newRow("no such folder") << "/out" << false << "/out"
                                    << "/outsong1.lrc"
                                    << "/";
}

// The box gets the separator, the pieces land in the folder, and the completion names
// the folder they are in.
void WindowQuestionsTest::outputFolderTypedWithoutSeparator() {
    QFETCH(QString, typed);
    QFETCH(bool, makeOut);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    QFETCH(QString, folder);

    const QString work = m_work->path();
    if (makeOut)
        QVERIFY(QDir(work).mkdir(typed.mid(1).remove(QLatin1Char('/'))));
    const QString input = work + QStringLiteral("/in.lrc");
    QVERIFY(writeFile(input, "[00:01.00]one\r\n[02:30.00]two\r\n"));
    box("Text1")->setText(native(input));
    box("TxtSavePath")->setText(native(work + typed));
    box("TxtNamePrefix")->setText(QStringLiteral("song"));
    box("TxtMin")->setText(QStringLiteral("2"));
    QTest::mouseClick(child<QPushButton>("CmdStart"), Qt::LeftButton);

    QVERIFY(m_platform->messages.isEmpty());
    QCOMPARE(m_platform->questions.size(), 1);
    QCOMPARE(m_platform->questions.first().text, QString::fromUtf8(messages::kJobCompleted));
    QCOMPARE(m_platform->questions.first().detail,
             QStringLiteral("已写入 2 个文件，位于 %1").arg(native(work + folder)));
    QVERIFY(QFile::exists(work + written));
    if (m_window)
        QCOMPARE(box("TxtSavePath")->text(), native(work + shown));
}

void WindowQuestionsTest::questionBoxKeys_data() {
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("defaultIndex");
    QTest::addColumn<int>("escapeIndex");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("chosen");

    const QStringList close{kStop, kGoOn};
    const QStringList completion{QStringLiteral("确定"), kOpenFolder};
    QTest::newRow("close: Enter") << close << 1 << 1 << int(Qt::Key_Return) << 1;
    QTest::newRow("close: Esc") << close << 1 << 1 << int(Qt::Key_Escape) << 1;
    QTest::newRow("completion: Enter") << completion << 0 << 0 << int(Qt::Key_Return) << 0;
    QTest::newRow("completion: Esc") << completion << 0 << 0 << int(Qt::Key_Escape) << 0;
    QTest::newRow("three: Esc") << QStringList{"a", "b", "c"} << 0 << 2 << int(Qt::Key_Escape) << 2;
}

// The box the real platform asks with: its buttons in the order given, the default one
// focused, Enter and Esc choosing as the choices say.
void WindowQuestionsTest::questionBoxKeys() {
    QFETCH(QStringList, labels);
    QFETCH(int, defaultIndex);
    QFETCH(int, escapeIndex);
    QFETCH(int, key);
    QFETCH(int, chosen);

    const auto question =
        makeQuestionBox(nullptr, MessageKind::Warning, QStringLiteral("问题"),
                        QStringLiteral("说明"), Choices{labels, defaultIndex, escapeIndex});
    QCOMPARE(question->windowTitle(), QStringLiteral("Tesmoro"));
    const QList<QAbstractButton*> buttons = question->buttons();
    QStringList shown;
    for (QAbstractButton* button : buttons)
        shown << button->text();
    QCOMPARE(shown, labels);
    question->show();
    QVERIFY(QTest::qWaitForWindowExposed(question.get()));
    QCOMPARE(question->focusWidget(), static_cast<QWidget*>(buttons.at(defaultIndex)));
    QTest::keyClick(question->focusWidget(), Qt::Key(key));
    QVERIFY(!question->isVisible());
    QCOMPARE(buttons.indexOf(question->clickedButton()), chosen);
}

void WindowQuestionsTest::completionOffersTheFolder_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opened");
    QTest::newRow("确定") << QStringLiteral("确定") << false;
    QTest::newRow("open folder") << kOpenFolder << true;
}

// The completion is a question whose default is 确定; its other button opens the
// folder the pieces are in, and the program ends either way.
void WindowQuestionsTest::completionOffersTheFolder() {
    QFETCH(QString, answer);
    QFETCH(bool, opened);

    const QString work = m_work->path();
    const QString input = work + QStringLiteral("/歌.lrc");
    QVERIFY(writeFile(input, "[00:01.00]one\r\n[02:30.00]two\r\n"));
    box("Text1")->setText(native(input));
    box("TxtMin")->setText(QStringLiteral("2"));
    m_platform->nextAnswers = {answer};
    QTest::mouseClick(child<QPushButton>("CmdStart"), Qt::LeftButton);

    QCOMPARE(m_platform->questions.size(), 1);
    const FakePlatform::Question& question = m_platform->questions.first();
    QCOMPARE(question.kind, MessageKind::Information);
    QCOMPARE(question.choices.labels, (QStringList{QStringLiteral("确定"), kOpenFolder}));
    QCOMPARE(question.choices.defaultIndex, 0);
    QCOMPARE(question.choices.escapeIndex, 0);
    QVERIFY(question.parentVisible);
    if (opened)
        QCOMPARE(m_platform->openedUrls, QList<QUrl>{QUrl::fromLocalFile(work + "/")});
    else
        QVERIFY(m_platform->openedUrls.isEmpty());
    QCOMPARE(m_platform->quitRequests, 1);
}

void WindowQuestionsTest::closeDuringSplitAsks_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("stop") << kStop;
    QTest::newRow("go on") << kGoOn;
}

// The close button reaches the window while the progress dialog shows (nothing modal
// holds it back), and asks; the window's own controls take no input meanwhile.
// 停止 stops the job as Cancel does and closes the window without a word more; 继续
// lets the split finish as if nothing was asked.
void WindowQuestionsTest::closeDuringSplitAsks() {
    QFETCH(QString, answer);

    const QString input = m_work->path() + QStringLiteral("/long.lrc");
    QVERIFY(writeFile(input, longLyrics()));
    auto gate = std::make_shared<QSemaphore>();
    makeWindow(gate);
    box("Text1")->setText(native(input));
    box("TxtMin")->setText(QStringLiteral("2"));

    bool closed = false;
    bool runningWhileAsked = false;
    m_platform->nextAnswers = {answer};
    m_platform->whileAsked = [&] {
        if (!closed)
            runningWhileAsked =
                m_window->findChild<QProgressDialog*>(QStringLiteral("ProgressDialog")) != nullptr;
    };
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = m_window->findChild<QProgressDialog*>(QStringLiteral("ProgressDialog"));
        if (dialog == nullptr || !dialog->isVisible() || closed)
            return;
        QCOMPARE(QGuiApplication::modalWindow(), nullptr);
        // 退出 would close the window; held back while the job runs, it asks nothing.
        QTest::mouseClick(child<QPushButton>("CmdExit"), Qt::LeftButton);
        QTest::keyClicks(box("TxtNamePrefix"), QStringLiteral("x"));
        QVERIFY(m_platform->questions.isEmpty());
        QCOMPARE(box("TxtNamePrefix")->text(), QStringLiteral("long"));
        m_window->close();
        closed = true;
        gate->release();
    });
    poll.start(5);
    QTest::mouseClick(child<QPushButton>("CmdStart"), Qt::LeftButton);
    poll.stop();
    QVERIFY(closed);
    QVERIFY(runningWhileAsked);

    QVERIFY(!m_platform->questions.isEmpty());
    const FakePlatform::Question& question = m_platform->questions.first();
    QCOMPARE(question.kind, MessageKind::Warning);
    QCOMPARE(question.choices.labels, (QStringList{kStop, kGoOn}));
    QCOMPARE(question.choices.escapeIndex, 1);
    QVERIFY(question.parentVisible);
    const QStringList written =
        QDir(m_work->path()).entryList({QStringLiteral("long?*.lrc")}, QDir::Files);
    QVERIFY(QDir(m_scratch->path()).isEmpty());
    QVERIFY(m_platform->messages.isEmpty());
    if (answer == kStop) {
        QCOMPARE(m_platform->questions.size(), 1);
        QVERIFY(written.size() < 300);
        QCOMPARE(m_platform->quitRequests, 0);
    } else {
        QCOMPARE(m_platform->questions.size(), 2);
        QCOMPARE(m_platform->questions.last().text, QString::fromUtf8(messages::kJobCompleted));
        QCOMPARE(written.size(), 300);
        QCOMPARE(m_platform->quitRequests, 1);
    }
    QVERIFY(m_window.isNull() || !m_window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window.isNull());
}

void WindowQuestionsTest::messageSignsAreDrawnForTheScale_data() {
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("question");
    QTest::newRow("warning message") << true << false;
    QTest::newRow("information message") << false << false;
    QTest::newRow("warning question") << true << true;
}

// Each sign comes in the device pixels of scales 1 and 2, so that nothing is enlarged
// on a doubled screen; both boxes show it and keep their icon kind.
void WindowQuestionsTest::messageSignsAreDrawnForTheScale() {
    QFETCH(bool, warning);
    QFETCH(bool, question);

    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap sign = messageSign(warning, ratio);
        QVERIFY(!sign.isNull());
        QCOMPARE(sign.size(), QSize(32, 32) * ratio);
        QCOMPARE(sign.devicePixelRatio(), ratio);
        QVERIFY(sign.toImage() != messageSign(!warning, ratio).toImage());
    }
    const MessageKind kind = warning ? MessageKind::Warning : MessageKind::Information;
    const auto box = question ? makeQuestionBox(nullptr, kind, QStringLiteral("问题"), {},
                                                Choices{{kStop, kGoOn}, 1, 1})
                              : makeMessageBox(nullptr, kind, QStringLiteral("消息"), {});
    QCOMPARE(box->icon(), warning ? QMessageBox::Warning : QMessageBox::Information);
    auto* shown = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    QVERIFY(shown != nullptr);
    const QPixmap expected = messageSign(warning, box->devicePixelRatioF());
    QCOMPARE(shown->pixmap().toImage(), expected.toImage());
}

QTEST_MAIN(WindowQuestionsTest)
#include "window_questions_test.moc"
