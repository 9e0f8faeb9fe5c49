// The window's job runner on its own: what it hands back for each outcome, and that it
// shows nothing itself while the job runs.
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "engine/messages.h"
#include "tests/support/fake_platform.h"
#include "ui/failure_detail.h"
#include "ui/job_runner.h"

using namespace tesmoro;
using namespace tesmoro::ui;

// Runs JobRunner against a FakePlatform and a plain QWidget for three outcomes (completed, refused
// and failed) and checks the single message that run() hands back in its Result. The runner must
// show nothing on the platform itself. Each row writes its lyrics into a temporary folder, or
// writes nothing, and runs one SplitRequest synchronously. Completion detail is checked against
// the runner's own text about the file count and the folder; refusal and failure detail are
// checked against describeRefusal and describeFailure.
class JobRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void handsBackTheOutcomesMessage_data();
    void handsBackTheOutcomesMessage();
};

void JobRunnerTest::handsBackTheOutcomesMessage_data() {
    QTest::addColumn<QByteArray>("input");  // empty: no input file
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("text");
    // Two lines at 00:01 and 02:30 with a two-minute length fall into two pieces, which gives the
    // "2 个文件" in the completion detail.
    QTest::newRow("completed") << QByteArray("[00:01.00]one\r\n[02:30.00]two\r\n")
                               << QStringLiteral("p") << int(JobOutcome::Completed)
                               << QString::fromUtf8(messages::kJobCompleted);
    // An empty prefix is refused before any file is read.
    QTest::newRow("refused") << QByteArray("[00:01.00]one\r\n") << QString()
                             << int(JobOutcome::Refused) << QString::fromUtf8(messages::kBadPrefix);
    // An empty input means no file is written, so the job fails opening it.
    QTest::newRow("failed") << QByteArray() << QStringLiteral("p") << int(JobOutcome::Failed)
                            << QString::fromUtf8(messages::kJobFailed);
}

// The job's one message comes back, not shown; only a completion's detail is the
// runner's own (how many files, and where), whatever the message says.
void JobRunnerTest::handsBackTheOutcomesMessage() {
    QFETCH(QByteArray, input);
    QFETCH(QString, prefix);
    QFETCH(int, outcome);
    QFETCH(QString, text);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString inputPath = work.filePath(QStringLiteral("in.lrc"));
    if (!input.isEmpty()) {
        QFile file(inputPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(input), input.size());
    }
    // Ends with "/" because the completion detail is compared with this exact text.
    const QString folder = work.path() + QStringLiteral("/");
    FakePlatform platform;
    QWidget window;
    // The third argument supplies the folder the runner uses for its scratch files; here it is the
    // test's own temporary folder.
    JobRunner runner(platform, window,
                     [&work] { return std::filesystem::path(work.path().toStdString()); });
    QVERIFY(!runner.running());

    // The last three settings are the length parts: 0, 2 and 0.
    const JobRunner::Result result =
        runner.run(SplitRequest{.settings = {inputPath.toStdString(), folder.toStdString(),
                                             prefix.toStdString(), "0", "2", "0"}});

    // run() has returned, so the job is finished; running() must be false both before and after.
    QVERIFY(!runner.running());
    QCOMPARE(int(result.report.outcome), outcome);
    // The runner only hands messages back: nothing may reach the platform.
    QVERIFY(platform.messages.isEmpty());
    QCOMPARE(result.messages.size(), std::size_t(1));
    const WindowJobHost::Message& message = result.messages.front();
    QCOMPARE(message.text, text);
    switch (result.report.outcome) {
        case JobOutcome::Completed:
            QCOMPARE(message.kind, MessageKind::Information);
            QCOMPARE(message.detail, QStringLiteral("已写入 2 个文件，位于 %1").arg(folder));
            break;
        case JobOutcome::Refused:
            QCOMPARE(message.kind, MessageKind::Warning);
            QCOMPARE(message.detail, describeRefusal(RefusalReason::EmptyPrefix));
            break;
        default:
            QCOMPARE(message.kind, MessageKind::Warning);
            QVERIFY(result.report.failure.has_value());
            QCOMPARE(message.detail, describeFailure(*result.report.failure));
            break;
    }
}

QTEST_MAIN(JobRunnerTest)
#include "job_runner_test.moc"
