/*
 * Turns a failed split's facts, a refused setting or a bad list of cut times into one Chinese
 * sentence for the failure message. describeFailure switches on the failure kind and builds its
 * sentence from helpers: quoted wraps the path, fileOperation appends systemReason's wording of
 * the errno, atLine puts the input path and line in front, and the audio cases pass the module's
 * English reason through audioReason. describeSourceFault serves both a bad cut source inside
 * describeFailure and callers of its own. The source-fault and cut-time switches fall back to a
 * general sentence, while describeFailure and describeRefusal return an empty string for a kind
 * outside their cases.
 */
#include "ui/failure_detail.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/entry_table.h"
#include "engine/time_text.h"

namespace tesmoro::ui {

namespace {

// A path in quotes; a path left empty is said to be so rather than shown as "“”".
QString quoted(const std::string& path) {
    if (path.empty())
        return QStringLiteral("（空路径）");
    return QStringLiteral("“%1”").arg(QString::fromStdString(path));
}

// The errno values that systemReason() words itself.
constexpr int kWordedErrors[] = {ENOENT,  EACCES, EPERM,  ENOSPC,       EROFS, EISDIR,
                                 ENOTDIR, ELOOP,  EINVAL, ENAMETOOLONG, EFBIG, EEXIST};

// The audio module's own words, in Chinese where they are the module's rather than
// FFmpeg's: its few fixed sentences, and a system reason it passes on in English. What
// FFmpeg says stays as it said it.
QString audioReason(const std::string& words) {
    // Each entry pairs one of the module's exact English sentences with its Chinese; a match must
    // be whole and case-sensitive.
    struct Known {
        const char* words;
        const char* chinese;
    };
    static const Known kKnown[] = {
        {"no audio stream", "文件中没有音频流"},
        {"no audio found", "文件开头几兆字节中找不到音频"},
        {"no audio packets", "文件中没有音频数据"},
        {"the recording changed while it was cut", "分割期间音频文件被改动了"},
        {"its temporary file was replaced while it was written", "写入期间它的临时文件被替换了"},
        {"an unknown fault", "未知错误"},
    };
    // Fixed sentences are tried first, so "no audio stream" becomes 文件中没有音频流.
    for (const Known& known : kKnown) {
        if (words == known.words)
            return QString::fromUtf8(known.chinese);
    }
    // Then the reason is compared with the library's English message for each errno in
    // kWordedErrors. On a match, the program's own wording from systemReason is shown instead;
    // every value in that list has a case of its own there.
    for (const int error : kWordedErrors) {
        if (words == std::generic_category().message(error))
            return systemReason(error);
    }
    // Any other text, such as a message of FFmpeg's own, is shown unchanged.
    return QString::fromStdString(words);
}

// "：reason" for an audio file, or nothing when the module gave none.
QString audioBecause(const std::string& words) {
    // With an empty reason nothing is added, so the sentence ends at the quoted path.
    return words.empty() ? QString() : QStringLiteral("：") + audioReason(words);
}

// "无法创建“/music/out/song1.lrc”：文件或文件夹不存在"; without a reason from the
// system, the sentence ends at the path.
QString fileOperation(const QString& action, const FailureFacts& facts) {
    // For example, EACCES on /a.lrc with the action 无法打开 gives 无法打开“/a.lrc”：没有访问权限. A systemError
    // of 0 gives an empty reason, which drops the colon.
    const QString reason = systemReason(facts.systemError);
    const QString head = action + quoted(facts.path);
    return reason.isEmpty() ? head : head + QStringLiteral("：") + reason;
}

// SpecialKind::None and any value outside the listed kinds fall through to the general 特殊文件.
QString specialName(SpecialKind kind) {
    switch (kind) {
        case SpecialKind::SymbolicLink:
            return QStringLiteral("符号链接");
        case SpecialKind::Fifo:
            return QStringLiteral("命名管道");
        case SpecialKind::Socket:
            return QStringLiteral("套接字");
        case SpecialKind::Device:
            return QStringLiteral("设备");
        case SpecialKind::Folder:
            return QStringLiteral("文件夹");
        case SpecialKind::None:
            break;
    }
    return QStringLiteral("特殊文件");
}

// "：reason", or nothing when the reader gave none.
QString because(const std::string& words) {
    // Unlike audioBecause, the reason is inserted as given, without any wording of its own.
    return words.empty() ? QString() : QStringLiteral("：") + QString::fromStdString(words);
}

QString atLine(const FailureFacts& facts, const QString& fault) {
    return QStringLiteral("%1第 %2 行：%3")
        .arg(quoted(facts.path))
        .arg(static_cast<qulonglong>(facts.line))
        .arg(fault);
}

// TagField::None or any unlisted field falls back to the general 数值.
QString fieldName(TagField field) {
    switch (field) {
        case TagField::Minutes:
            return QStringLiteral("分钟数");
        case TagField::Seconds:
            return QStringLiteral("秒数");
        case TagField::Hundredths:
            return QStringLiteral("百分秒数");
        case TagField::None:
            break;
    }
    return QStringLiteral("数值");
}

}  // namespace

// Each errno listed here gets fixed Chinese wording, and EACCES and EPERM share one sentence.
// Every value in kWordedErrors has a case here.
QString systemReason(int systemError) {
    switch (systemError) {
        case 0:
            return {};
        case ENOENT:
            return QStringLiteral("文件或文件夹不存在");
        case EACCES:
        case EPERM:
            return QStringLiteral("没有访问权限");
        case ENOSPC:
            return QStringLiteral("磁盘已满");
        case EROFS:
            return QStringLiteral("文件系统是只读的");
        case EISDIR:
            return QStringLiteral("这是一个文件夹");
        case ENOTDIR:
            return QStringLiteral("路径中有一项不是文件夹");
        case ELOOP:
            return QStringLiteral("符号链接层数过多");
        case EINVAL:
            return QStringLiteral("参数无效");
        case ENAMETOOLONG:
            return QStringLiteral("文件名过长");
        case EFBIG:
            return QStringLiteral("文件过大");
        case EEXIST:
            return QStringLiteral("文件已存在");
        default:
            // The system's own words, in its language and character set.
            return QString::fromLocal8Bit(std::strerror(systemError));
    }
}

// Each kind reads only the facts it needs. File operations use path and systemError; a bad input
// line uses path, line and field or value; a stop uses count; the audio cases use reason.
QString describeFailure(const FailureFacts& facts) {
    switch (facts.kind) {
        case FailureKind::OpenInput:
            return fileOperation(QStringLiteral("无法打开"), facts);
        case FailureKind::InputNotAFile:
            return QStringLiteral("无法读取%1：不是普通文件").arg(quoted(facts.path));
        case FailureKind::ReadInput:
        // Reading the input and reading the scratch file share one wording, and only the path
        // tells them apart.
        case FailureKind::ReadScratch:
            return fileOperation(QStringLiteral("无法读取"), facts);
        case FailureKind::CreateFile:
            return fileOperation(QStringLiteral("无法创建"), facts);
        case FailureKind::WriteFile:
            return fileOperation(QStringLiteral("无法写入"), facts);
        case FailureKind::DeleteFile:
            return fileOperation(QStringLiteral("无法删除"), facts);
        case FailureKind::SpecialFile:
            // The two-argument arg fills %1 and %2 in a single pass, so any %2 inside the path is
            // not replaced.
            return QStringLiteral("无法写入%1：该名称是%2")
                .arg(quoted(facts.path), specialName(facts.special));
        case FailureKind::OutputIsScratch:
            return QStringLiteral("无法创建%1：它是分割用的临时文件").arg(quoted(facts.path));
        case FailureKind::OutputIsInput:
            return QStringLiteral("无法创建%1：它就是输入文件").arg(quoted(facts.path));
        case FailureKind::OutputWrittenBefore:
            return QStringLiteral("无法创建%1：本次分割已经写入过该文件").arg(quoted(facts.path));
        case FailureKind::LoneBracket:
            return atLine(facts, QStringLiteral("该行只有一个“[”"));
        case FailureKind::NoTextStart:
            return atLine(facts, QStringLiteral("时间标签行找不到歌词文本的开头"));
        case FailureKind::NotANumber:
            return atLine(facts,
                          QStringLiteral("时间标签的%1“%2”不是数字")
                              .arg(fieldName(facts.field), QString::fromStdString(facts.value)));
        case FailureKind::OutOfRange:
            return atLine(facts,
                          QStringLiteral("时间标签的%1“%2”超出 -32768 到 32767 的范围")
                              .arg(fieldName(facts.field), QString::fromStdString(facts.value)));
        case FailureKind::TooManyEntries:
            // The limit is read from EntryTable::kCapacity, so the sentence follows that constant.
            return atLine(facts, QStringLiteral("时间标签超过 %1 个")
                                     .arg(static_cast<qulonglong>(EntryTable::kCapacity)));
        case FailureKind::IllFormedUtf16:
            return atLine(facts, QStringLiteral("UTF-16 编码有误"));
        case FailureKind::TooManyFiles:
            return QStringLiteral("32767 个输出文件编号已用完，无法创建%1").arg(quoted(facts.path));
        case FailureKind::OutOfMemory:
            return QStringLiteral("内存不足");
        case FailureKind::Cancelled:
            // count is the number of pieces finished before the stop.
            return QStringLiteral("已停止，完成了 %1 个分段")
                .arg(static_cast<qulonglong>(facts.count));
        case FailureKind::BadCutSource:
            return facts.line > 0
                       ? atLine(facts, describeSourceFault(facts))
                       : quoted(facts.path) + QStringLiteral("：") + describeSourceFault(facts);
        case FailureKind::AudioModuleMissing:
            // value names the package to install, and the module's reason is appended as given.
            return QStringLiteral("处理音频需要安装软件包 %1")
                       .arg(QString::fromStdString(facts.value)) +
                   because(facts.reason);
        case FailureKind::ReadAudio:
            return QStringLiteral("无法读取音频文件%1").arg(quoted(facts.path)) +
                   audioBecause(facts.reason);
        case FailureKind::WriteAudio:
            return QStringLiteral("无法写入音频分段%1").arg(quoted(facts.path)) +
                   audioBecause(facts.reason);
        case FailureKind::Unencodable:
            // value holds the character as text and is placed inside the sentence.
            return atLine(facts, QStringLiteral("字符 %1 无法用输出编码表示")
                                     .arg(QString::fromStdString(facts.value)));
        case FailureKind::Undecodable:
            return atLine(facts, QStringLiteral("该行无法按输入文件的编码解码"));
    }
    return {};
}

QString describeSourceFault(const FailureFacts& facts) {
    // count carries the track number for the track faults and the number of chapters found for
    // FewChapters.
    const auto track = static_cast<qulonglong>(facts.count);
    switch (facts.fault) {
        case SourceFault::SheetTooLarge:
            return QStringLiteral("文件大于 1 MiB，不是 CUE 文件");
        case SourceFault::SheetNotUtf16:
            return QStringLiteral("UTF-16 编码有误");
        case SourceFault::SheetManyFiles:
            return QStringLiteral("CUE 文件列出了不止一个 FILE");
        case SourceFault::SheetFewTracks:
            return QStringLiteral("CUE 文件的音轨少于两个");
        case SourceFault::TrackWithoutStart:
            return QStringLiteral("第 %1 音轨没有 INDEX 01").arg(track);
        case SourceFault::TrackTwoStarts:
            return QStringLiteral("第 %1 音轨有两个 INDEX 01").arg(track);
        case SourceFault::IndexTimeUnread:
            return QStringLiteral("INDEX 时间“%1”不是“分:秒:帧”的格式")
                .arg(QString::fromStdString(facts.value));
        case SourceFault::TrackNotLater:
            return QStringLiteral("第 %1 音轨的开始时间不晚于上一音轨").arg(track);
        case SourceFault::FewChapters:
            return QStringLiteral("只找到 %1 个章节，至少需要两个").arg(track);
        case SourceFault::PieceBeforeEarlier:
            // Both the piece's start and the earlier piece's start are formatted by
            // signedTimeText.
            return QStringLiteral("该音频分段从 %1 开始，早于排在它前面的分段（%2）")
                .arg(QString::fromStdString(signedTimeText(facts.time)),
                     QString::fromStdString(signedTimeText(facts.earlierTime)));
        case SourceFault::None:
            break;
    }
    // SourceFault::None or any unlisted value gives the general sentence.
    return QStringLiteral("无法从中得到分割时间");
}

QString describeCutTimeFault(const CutTimeFault& fault) {
    // place and time are built once and shared by every case; position is the time's place in the
    // list, as the fault holds it.
    const QString place =
        QStringLiteral("第 %1 个时间").arg(static_cast<qulonglong>(fault.position));
    const QString time = place + QStringLiteral("“%1”").arg(QString::fromStdString(fault.item));
    switch (fault.kind) {
        case CutTimeFault::Kind::Unread:
            // An empty item means nothing stood between two commas or at one end of the list, so
            // the sentence names only the place and shows no empty quotes.
            if (fault.item.empty())
                return place + QStringLiteral("是空的：两个逗号之间或列表首尾缺少时间");
            return time + QStringLiteral("无法读取，应写作 [[时:]分:]秒[.小数]");
        case CutTimeFault::Kind::FieldBeyond59:
            return time + QStringLiteral("中的分或秒超过了 59");
        case CutTimeFault::Kind::Zero:
            return time + QStringLiteral("为 0，在 0 处分割得不到分段");
        case CutTimeFault::Kind::NotLater:
            // The earlier time is formatted by cutTimeText.
            return time + QStringLiteral("不晚于前一个时间 %1")
                              .arg(QString::fromStdString(cutTimeText(fault.previous)));
        case CutTimeFault::Kind::None:
            break;
    }
    return QStringLiteral("分割时间列表无法读取");
}

// Each refusal maps to a fixed sentence with no path or value in it.
QString describeRefusal(RefusalReason reason) {
    switch (reason) {
        case RefusalReason::InputName:
            return QStringLiteral("输入文件名必须以“lrc”结尾");
        case RefusalReason::EmptyPrefix:
            return QStringLiteral("文件前缀为空");
        case RefusalReason::EmptyFolder:
            return QStringLiteral("输出路径为空");
        case RefusalReason::NegativeLength:
            return QStringLiteral("小时、分、秒都不能小于 0");
        case RefusalReason::EndlessLength:
            return QStringLiteral("时长超出了可以读取的数值范围");
        case RefusalReason::MinutesTooFew:
            return QStringLiteral("小时为 0 时，分钟至少为 2；秒数不计在内");
        case RefusalReason::NoHundredth:
            return QStringLiteral("时长不足百分之一秒");
        case RefusalReason::CutTimesUnread:
            return QStringLiteral("分割时间列表无法读取");
        case RefusalReason::NoAudioFile:
            return QStringLiteral("“同时分割音频”已选，但音频文件为空");
        case RefusalReason::AudioWithPieces:
            return QStringLiteral("已按音频分段分割，音频分段已有各自的声音，不能再分割音频文件");
        case RefusalReason::LrcRecording:
            return QStringLiteral("音频分段会与歌词分段同名：音频文件的扩展名是“lrc”");
        case RefusalReason::OutputsClash:
            return QStringLiteral("两个输入文件会写入同名的文件");
    }
    return {};
}

}  // namespace tesmoro::ui
