// The headline of each kind of failed split, and the Chinese line under it that says
// what failed and where: from the facts alone, and from real splits through the job.
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "engine/job_failure.h"
#include "engine/messages.h"
#include "engine/split_job.h"
#include "tests/support/fake_platform.h"
#include "ui/failure_detail.h"
#include "ui/window_job_host.h"

using namespace tesmoro;
using namespace tesmoro::ui;

// FailureFacts is declared a meta-type so whole facts can sit in one data column.
Q_DECLARE_METATYPE(tesmoro::FailureFacts)

namespace {

// Whether `text` holds a Han character: the detail is worded in Chinese.
bool holdsChinese(const QString& text) {
    // Static so the pattern is compiled once; \p{Han} matches any character of the Han script
    // anywhere in the text.
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(text).hasMatch();
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    // Binary mode writes the bytes as given, so the CRLF lyrics and the sheet's newlines, on which
    // line numbers depend, are not translated.
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

}  // namespace

class FailureHeadlinesTest : public QObject {
    Q_OBJECT

private slots:
    void headsEachFailureByWhatFailed_data();
    void headsEachFailureByWhatFailed();
    void realSplitsAreHeadedByTheirInput_data();
    void realSplitsAreHeadedByTheirInput();
    void cutTimeFaultsAreWordedInChinese_data();
    void cutTimeFaultsAreWordedInChinese();
};

// Each row pairs facts with the headline expected: failures of the lyrics or of writing take
// kJobFailed whatever the error, and the input the facts name picks the rest, such as kBadCueSheet
// for a CUE sheet or kBadAudioFile for an audio piece.
void FailureHeadlinesTest::headsEachFailureByWhatFailed_data() {
    QTest::addColumn<FailureFacts>("facts");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("detail");

    const QString lyricsOrDisk = QString::fromUtf8(messages::kJobFailed);
    const QString cue = QString::fromUtf8(messages::kBadCueSheet);
    const QString audio = QString::fromUtf8(messages::kBadAudioFile);

    // Facts that name no input are headed as a lyrics or disk failure.
    QTest::newRow("the lyrics cannot be opened")
        << FailureFacts{.kind = FailureKind::OpenInput,
                        .path = "/歌词/a.lrc",
                        .systemError = ENOENT}
        << lyricsOrDisk << "无法打开“/歌词/a.lrc”：文件或文件夹不存在";
    QTest::newRow("the disk is full") << FailureFacts{.kind = FailureKind::WriteFile,
                                                      .path = "/out/a1.lrc",
                                                      .systemError = ENOSPC}
                                      << lyricsOrDisk << "无法写入“/out/a1.lrc”：磁盘已满";
    // Writing an audio piece counts as a disk failure, so it takes kJobFailed; its reason comes
    // out in Chinese.
    QTest::newRow("an audio piece cannot be written")
        << FailureFacts{.kind = FailureKind::WriteAudio,
                        .path = "/out/a1.mp3",
                        .reason = "File too large"}
        << lyricsOrDisk << "无法写入音频分段“/out/a1.mp3”：文件过大";
    QTest::newRow("the CUE sheet is missing") << FailureFacts{.kind = FailureKind::OpenInput,
                                                              .path = "/m/a.cue",
                                                              .systemError = ENOENT,
                                                              .input = FailedInput::CueSheet}
                                              << cue << "无法打开“/m/a.cue”：文件或文件夹不存在";
    QTest::newRow("the CUE sheet is a folder") << FailureFacts{.kind = FailureKind::InputNotAFile,
                                                               .path = "/m",
                                                               .input = FailedInput::CueSheet}
                                               << cue << "无法读取“/m”：不是普通文件";
    // CUE frames run from 0 to 74, 75 to a second, so 01:00:75 does not read; the fault carries
    // the line and the value as written.
    QTest::newRow("the CUE sheet gives no cuts")
        << FailureFacts{.kind = FailureKind::BadCutSource,
                        .path = "/m/a.cue",
                        .line = 5,
                        .value = "01:00:75",
                        .count = 2,
                        .input = FailedInput::CueSheet,
                        .fault = SourceFault::IndexTimeUnread}
        << cue << "“/m/a.cue”第 5 行：INDEX 时间“01:00:75”不是“分:秒:帧”的格式";
    QTest::newRow("the CUE sheet has one track")
        << FailureFacts{.kind = FailureKind::BadCutSource,
                        .path = "/m/a.cue",
                        .count = 1,
                        .input = FailedInput::CueSheet,
                        .fault = SourceFault::SheetFewTracks}
        << cue << "“/m/a.cue”：CUE 文件的音轨少于两个";
    QTest::newRow("the CUE sheet is too large")
        << FailureFacts{.kind = FailureKind::BadCutSource,
                        .path = "/m/a.cue",
                        .input = FailedInput::CueSheet,
                        .fault = SourceFault::SheetTooLarge}
        << cue << "“/m/a.cue”：文件大于 1 MiB，不是 CUE 文件";
    // A reason with no wording of its own is shown as the library gave it, while known ones such
    // as no audio stream are put in Chinese.
    QTest::newRow("a piece is not audio, in FFmpeg's words")
        << FailureFacts{.kind = FailureKind::ReadAudio,
                        .path = "/m/p1.mp3",
                        .reason = "Invalid data found when processing input",
                        .input = FailedInput::AudioPiece}
        << audio << "无法读取音频文件“/m/p1.mp3”：Invalid data found when processing input";
    QTest::newRow("a piece holds no audio stream")
        << FailureFacts{.kind = FailureKind::ReadAudio,
                        .path = "/m/list.m3u",
                        .reason = "no audio stream",
                        .input = FailedInput::AudioPiece}
        << audio << "无法读取音频文件“/m/list.m3u”：文件中没有音频流";
    QTest::newRow("a piece is missing") << FailureFacts{.kind = FailureKind::OpenInput,
                                                        .path = "/m/p2.mp3",
                                                        .systemError = ENOENT,
                                                        .input = FailedInput::AudioPiece}
                                        << audio << "无法打开“/m/p2.mp3”：文件或文件夹不存在";
    // Times are in hundredths of a second: 1500 shows as 00:15.00 and 6000 as 01:00.00, and the
    // detail names the later piece's path.
    QTest::newRow("a piece plays before the one ahead of it")
        << FailureFacts{.kind = FailureKind::BadCutSource,
                        .path = "/m/p2.mp3",
                        .input = FailedInput::AudioPiece,
                        .fault = SourceFault::PieceBeforeEarlier,
                        .time = 1500,
                        .earlierTime = 6000}
        << audio << "“/m/p2.mp3”：该音频分段从 00:15.00 开始，早于排在它前面的分段（01:00.00）";
    QTest::newRow("the recording is missing")
        << FailureFacts{.kind = FailureKind::OpenInput,
                        .path = "/m/rec.mp3",
                        .systemError = ENOENT,
                        .input = FailedInput::Recording}
        << audio << "无法打开“/m/rec.mp3”：文件或文件夹不存在";
    // An empty path is shown as a bracketed empty-path note instead of empty quotes.
    QTest::newRow("the recording's path is empty")
        << FailureFacts{.kind = FailureKind::OpenInput,
                        .systemError = ENOENT,
                        .input = FailedInput::Recording}
        << audio << "无法打开（空路径）：文件或文件夹不存在";
    QTest::newRow("the chapters file cannot be read")
        << FailureFacts{.kind = FailureKind::ReadAudio,
                        .path = "/m/book.m4b",
                        .reason = "no audio found",
                        .input = FailedInput::Chapters}
        << audio << "无法读取音频文件“/m/book.m4b”：文件开头几兆字节中找不到音频";
    // Fewer than two chapters gets the kNoChapters headline rather than the general audio one, and
    // states the count found.
    QTest::newRow("a file without chapters") << FailureFacts{.kind = FailureKind::BadCutSource,
                                                             .path = "/m/book.m4b",
                                                             .count = 0,
                                                             .input = FailedInput::Chapters,
                                                             .fault = SourceFault::FewChapters}
                                             << QString::fromUtf8(messages::kNoChapters)
                                             << "“/m/book.m4b”：只找到 0 个章节，至少需要两个";
    // The module's detail names the package from value and the loader's reason; the module path
    // and the Chapters input do not show.
    QTest::newRow("the audio module is missing")
        << FailureFacts{.kind = FailureKind::AudioModuleMissing,
                        .path = "/usr/lib/tesmoro/tesmoro-audio.so",
                        .value = "tesmoro-audio",
                        .reason = "cannot open shared object file",
                        .input = FailedInput::Chapters}
        << QString::fromUtf8(messages::kNeedAudioModule)
        << "处理音频需要安装软件包 tesmoro-audio：cannot open shared object file";
    // A stopped split reports, from count, how many pieces were finished.
    QTest::newRow("a stopped split")
        << FailureFacts{.kind = FailureKind::Cancelled, .count = 5, .input = FailedInput::Recording}
        << QString::fromUtf8(messages::kJobCancelled) << "已停止，完成了 5 个分段";
}

void FailureHeadlinesTest::headsEachFailureByWhatFailed() {
    QFETCH(FailureFacts, facts);
    QFETCH(QString, headline);
    QFETCH(QString, detail);

    FakePlatform platform;
    QWidget window;
    WindowJobHost host(platform, window, [] { return std::filesystem::path(); });
    // failureHeadline() chooses the headline from the facts alone, and the host shows it with the
    // worded detail beneath.
    host.showFailure(failureHeadline(facts), facts);

    QCOMPARE(platform.messages.size(), 1);
    const FakePlatform::Message& message = platform.messages.first();
    QCOMPARE(message.kind, MessageKind::Warning);
    QCOMPARE(message.text, headline);
    QCOMPARE(message.detail, detail);
    // Every detail must hold Han characters, even when a reason is quoted verbatim.
    QVERIFY(holdsChinese(message.detail));
}

// The job itself heads what it meets: the files are real, the window's host shows them.
void FailureHeadlinesTest::realSplitsAreHeadedByTheirInput_data() {
    QTest::addColumn<QString>("sheet");  // the CUE sheet's bytes, or "-" for none at all
    QTest::addColumn<bool>("lyrics");    // whether the lyrics file exists
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("detailEnd");

    const QString twoTracks = QStringLiteral(
        "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n");
    // With no sheet written the CUE headline appears; the lyrics exist, so only the sheet can
    // fail.
    QTest::newRow("no CUE sheet") << "-" << true << QString::fromUtf8(messages::kBadCueSheet)
                                  << "a.cue”：文件或文件夹不存在";
    // A frame count of 75 on the added fifth line fails there.
    QTest::newRow("a track's time does not read")
        << twoTracks + "  INDEX 01 01:00:75\n"
        << true << QString::fromUtf8(messages::kBadCueSheet)
        << "a.cue”第 5 行：INDEX 时间“01:00:75”不是“分:秒:帧”的格式";
    QTest::newRow("a track without its start")
        << twoTracks << true << QString::fromUtf8(messages::kBadCueSheet)
        << "a.cue”第 4 行：第 2 音轨没有 INDEX 01";
    // A complete sheet with the lyrics missing turns the headline back to kJobFailed, naming
    // song.lrc.
    QTest::newRow("no lyrics") << twoTracks + "  INDEX 01 01:00:00\n"
                               << false << QString::fromUtf8(messages::kJobFailed)
                               << "song.lrc”：文件或文件夹不存在";
}

void FailureHeadlinesTest::realSplitsAreHeadedByTheirInput() {
    QFETCH(QString, sheet);
    QFETCH(bool, lyrics);
    QFETCH(QString, headline);
    QFETCH(QString, detailEnd);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::filesystem::path root = folder.path().toStdString();
    // Two lyrics lines at 10 and 70 seconds, written with CRLF; they exist in every row but the
    // last.
    if (lyrics)
        writeBytes(root / "song.lrc", "[00:10.00]a\r\n[01:10.00]b\r\n");
    if (sheet != QStringLiteral("-"))
        writeBytes(root / "a.cue", sheet.toStdString());
    std::filesystem::create_directory(root / "scratch");

    FakePlatform platform;
    QWidget window;
    // root is declared before the host, so the captured reference lives as long as the host's
    // function.
    WindowJobHost host(platform, window, [&root] { return root / "scratch"; });
    SplitRequest request;
    // The settings name the lyrics, the folder with a trailing slash and the prefix out; the CUE
    // sheet is the cut source.
    request.settings = {(root / "song.lrc").string(), root.string() + "/", "out"};
    request.cutSource = CutSource::CueSheet;
    request.cueSheet = (root / "a.cue").string();
    SplitJob job(host);
    const JobReport report = job.run(request);

    QCOMPARE(report.outcome, JobOutcome::Failed);
    QCOMPARE(platform.messages.size(), 1);
    QCOMPARE(platform.messages.first().text, headline);
    // Only the end of the detail is compared, since its start holds the temporary folder's path;
    // each expected end starts at the closing quote after the file name.
    QVERIFY2(platform.messages.first().detail.endsWith(detailEnd),
             qPrintable(platform.messages.first().detail));
    // A failed split leaves no first output piece out1.lrc behind.
    QVERIFY(!std::filesystem::exists(root / "out1.lrc"));
}

// What the window says beside a list of times that does not read: the time by its
// place, in Chinese, never empty.
void FailureHeadlinesTest::cutTimeFaultsAreWordedInChinese_data() {
    // Separators include the full-width comma and the ideographic comma; the words count times
    // from 1 and show the earlier time as mm:ss.hh.
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("words");

    QTest::newRow("two commas") << "1:00，，2:00"
                                << "第 2 个时间是空的：两个逗号之间或列表首尾缺少时间";
    QTest::newRow("a word") << "1:00 abc"
                            << "第 2 个时间“abc”无法读取，应写作 [[时:]分:]秒[.小数]";
    QTest::newRow("out of order") << "2:00、1:00"
                                  << "第 2 个时间“1:00”不晚于前一个时间 02:00.00";
    QTest::newRow("seconds beyond 59") << "1:75"
                                       << "第 1 个时间“1:75”中的分或秒超过了 59";
    // A time of zero is refused because cutting there would give no piece.
    QTest::newRow("zero") << "0"
                          << "第 1 个时间“0”为 0，在 0 处分割得不到分段";
}

void FailureHeadlinesTest::cutTimeFaultsAreWordedInChinese() {
    QFETCH(QString, list);
    QFETCH(QString, words);
    // The list goes in as UTF-8 bytes; only the fault of the read result is worded, and it must
    // match exactly.
    QCOMPARE(describeCutTimeFault(readCutTimes(list.toStdString()).fault), words);
}

// Runs each slot once per data row under a created application object.
QTEST_MAIN(FailureHeadlinesTest)
#include "failure_headlines_test.moc"
