// What the window's failure message says under its one fixed text: every kind of
// failure worded in Chinese, through the job host the main window gives the split.
#include <QWidget>
#include <QtTest>
#include <cerrno>
#include <cstring>

#include "engine/messages.h"
#include "tests/support/fake_platform.h"
#include "ui/window_job_host.h"

using namespace tesmoro;
using namespace tesmoro::ui;

// Both enums are declared meta-types so they can be data columns and pass through QFETCH.
Q_DECLARE_METATYPE(tesmoro::FailureKind)
Q_DECLARE_METATYPE(tesmoro::TagField)

class FailureDetailTest : public QObject {
    Q_OBJECT

private slots:
    void wordsEachFailure_data();
    void wordsEachFailure();
    void wordsCommonSystemErrors_data();
    void wordsCommonSystemErrors();
};

// Each row gives the facts of one failure and the single line expected under the headline: the
// action, the quoted path, then the reason after a full-width colon.
void FailureDetailTest::wordsEachFailure_data() {
    QTest::addColumn<FailureKind>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("systemError");
    QTest::addColumn<TagField>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("detail");

    // Paths hold Chinese, so the UTF-8 bytes from toStdString() must come back unchanged in the
    // detail.
    const QString in = QStringLiteral("/歌词/晚风.lrc");
    const QString out = QStringLiteral("/歌词/out/晚风1.lrc");
    const TagField none = TagField::None;
    // Rows with a system error end with its Chinese reason, as ENOENT and EACCES show.
    QTest::newRow("input missing") << FailureKind::OpenInput << in << 0 << ENOENT << none << ""
                                   << "无法打开“/歌词/晚风.lrc”：文件或文件夹不存在";
    QTest::newRow("input not readable") << FailureKind::OpenInput << in << 0 << EACCES << none << ""
                                        << "无法打开“/歌词/晚风.lrc”：没有访问权限";
    QTest::newRow("input is a folder")
        << FailureKind::InputNotAFile << QStringLiteral("/歌词") << 0 << 0 << none << ""
        << "无法读取“/歌词”：不是普通文件";
    // EIO has no wording of its own, so the expected reason is the system's strerror text, decoded
    // from the local 8-bit encoding.
    QTest::newRow("reading the input")
        << FailureKind::ReadInput << in << 0 << EIO << none << ""
        << QStringLiteral("无法读取“/歌词/晚风.lrc”：") + QString::fromLocal8Bit(strerror(EIO));
    // With no system error and nothing the kind adds, the detail ends at the quoted path with no
    // colon.
    QTest::newRow("reading the scratch file")
        << FailureKind::ReadScratch << QStringLiteral("/tmp/lrccon.tmp") << 0 << 0 << none << ""
        << "无法读取“/tmp/lrccon.tmp”";
    QTest::newRow("output folder missing")
        << FailureKind::CreateFile << out << 0 << ENOENT << none << ""
        << "无法创建“/歌词/out/晚风1.lrc”：文件或文件夹不存在";
    QTest::newRow("disk full") << FailureKind::WriteFile << out << 0 << ENOSPC << none << ""
                               << "无法写入“/歌词/out/晚风1.lrc”：磁盘已满";
    QTest::newRow("scratch file stays")
        << FailureKind::DeleteFile << QStringLiteral("/tmp/lrccon2.tmp") << 0 << EROFS << none << ""
        << "无法删除“/tmp/lrccon2.tmp”：文件系统是只读的";
    QTest::newRow("special file of no known kind")
        << FailureKind::SpecialFile << out << 0 << 0 << none << ""
        << "无法写入“/歌词/out/晚风1.lrc”：该名称是特殊文件";
    QTest::newRow("output is the input") << FailureKind::OutputIsInput << in << 0 << 0 << none << ""
                                         << "无法创建“/歌词/晚风.lrc”：它就是输入文件";
    QTest::newRow("written before in this run")
        << FailureKind::OutputWrittenBefore << out << 0 << 0 << none << ""
        << "无法创建“/歌词/out/晚风1.lrc”：本次分割已经写入过该文件";
    // Rows that fault a lyrics line put the line number after the path; the value is quoted even
    // when empty.
    QTest::newRow("lone bracket") << FailureKind::LoneBracket << in << 3 << 0 << none << ""
                                  << "“/歌词/晚风.lrc”第 3 行：该行只有一个“[”";
    QTest::newRow("no text start") << FailureKind::NoTextStart << in << 1 << 0 << none << ""
                                   << "“/歌词/晚风.lrc”第 1 行：时间标签行找不到歌词文本的开头";
    QTest::newRow("seconds not a number")
        << FailureKind::NotANumber << in << 412 << 0 << TagField::Seconds << "ru"
        << "“/歌词/晚风.lrc”第 412 行：时间标签的秒数“ru”不是数字";
    QTest::newRow("hundredths not a number")
        << FailureKind::NotANumber << in << 7 << 0 << TagField::Hundredths << ""
        << "“/歌词/晚风.lrc”第 7 行：时间标签的百分秒数“”不是数字";
    // A minutes value outside the 16-bit signed range is reported with the range it must lie in.
    QTest::newRow("minutes beyond 16 bits")
        << FailureKind::OutOfRange << in << 2 << 0 << TagField::Minutes << "99999"
        << "“/歌词/晚风.lrc”第 2 行：时间标签的分钟数“99999”超出 -32768 到 32767 的范围";
    QTest::newRow("entry 5001") << FailureKind::TooManyEntries << in << 5001 << 0 << none << ""
                                << "“/歌词/晚风.lrc”第 5001 行：时间标签超过 5000 个";
    QTest::newRow("ill-formed UTF-16") << FailureKind::IllFormedUtf16 << in << 9 << 0 << none << ""
                                       << "“/歌词/晚风.lrc”第 9 行：UTF-16 编码有误";
    // The count of used-up output numbers comes first; the path carries 32768, one past the last
    // number.
    QTest::newRow("output numbers used up")
        << FailureKind::TooManyFiles << QStringLiteral("/歌词/out/晚风32768.lrc") << 0 << 0 << none
        << ""
        << "32767 个输出文件编号已用完，无法创建“/歌词/out/晚风32768.lrc”";
}

void FailureDetailTest::wordsEachFailure() {
    QFETCH(FailureKind, kind);
    QFETCH(QString, path);
    QFETCH(int, line);
    QFETCH(int, systemError);
    QFETCH(TagField, field);
    QFETCH(QString, value);
    QFETCH(QString, detail);

    // The scratch function returns an empty path; showFailure is the only call made on the host.
    FakePlatform platform;
    QWidget window;
    WindowJobHost host(platform, window, [] { return std::filesystem::path(); });
    // The headline goes in as kJobFailed and must come out as the message text unchanged.
    host.showFailure(messages::kJobFailed,
                     FailureFacts{kind, path.toStdString(), static_cast<std::size_t>(line),
                                  systemError, field, value.toStdString()});

    QCOMPARE(platform.messages.size(), 1);
    const FakePlatform::Message& message = platform.messages.first();
    QCOMPARE(message.parent.data(), &window);
    // The message is a warning parented to the window the host was given.
    QCOMPARE(message.kind, MessageKind::Warning);
    QCOMPARE(message.text, QString::fromUtf8(messages::kJobFailed));
    QCOMPARE(message.detail, detail);
}

// The reasons the user meets most are ours; what the system says stands for the rest.
void FailureDetailTest::wordsCommonSystemErrors_data() {
    QTest::addColumn<int>("systemError");
    QTest::addColumn<QString>("reason");

    // Every row shares one CreateFile failure so only the reason varies; EACCES and EPERM share a
    // wording, and EMFILE, with none of its own, falls back to strerror.
    QTest::newRow("ENOENT") << ENOENT << "文件或文件夹不存在";
    QTest::newRow("EACCES") << EACCES << "没有访问权限";
    QTest::newRow("EPERM") << EPERM << "没有访问权限";
    QTest::newRow("ENOSPC") << ENOSPC << "磁盘已满";
    QTest::newRow("EROFS") << EROFS << "文件系统是只读的";
    QTest::newRow("EISDIR") << EISDIR << "这是一个文件夹";
    QTest::newRow("ENOTDIR") << ENOTDIR << "路径中有一项不是文件夹";
    QTest::newRow("ELOOP") << ELOOP << "符号链接层数过多";
    QTest::newRow("EMFILE") << EMFILE << QString::fromLocal8Bit(strerror(EMFILE));
}

void FailureDetailTest::wordsCommonSystemErrors() {
    QFETCH(int, systemError);
    QFETCH(QString, reason);

    FakePlatform platform;
    QWidget window;
    WindowJobHost host(platform, window, [] { return std::filesystem::path(); });
    // Facts not named here keep their defaults, so only kind, path, zero line and error are set.
    host.showFailure(messages::kJobFailed,
                     FailureFacts{FailureKind::CreateFile, "/out/a1.lrc", 0, systemError});
    QCOMPARE(platform.messages.size(), 1);
    QCOMPARE(platform.messages.first().detail, QStringLiteral("无法创建“/out/a1.lrc”：") + reason);
}

// Creates the application object the QWidget parents need and runs each data-driven slot once per
// row.
QTEST_MAIN(FailureDetailTest)
#include "failure_detail_test.moc"
