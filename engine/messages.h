// Every text the engine shows to the user, defined once (UTF-8).
#pragma once

namespace tesmoro::messages {

inline constexpr const char* kBadInputFile = "请选择正确的输入文件";
inline constexpr const char* kBadPrefix = "请输入正确的文件前缀";
inline constexpr const char* kBadOutputFolder = "请选择正确的输出路径";
inline constexpr const char* kBadInterval = "请输入正确的分隔时间";
inline constexpr const char* kIntervalTooShort = "间隔时间过短！";
// The headlines of a failed split, one for each input it can fail on.
inline constexpr const char* kJobFailed = "非法LRC文件/磁盘写入错误!";
inline constexpr const char* kBadCueSheet = "CUE文件错误!";
inline constexpr const char* kBadAudioFile = "音频文件错误!";
inline constexpr const char* kNoChapters = "没有找到章节!";
inline constexpr const char* kNeedAudioModule = "需要安装音频组件!";
inline constexpr const char* kJobCompleted = "分割完成!";
inline constexpr const char* kJobCancelled = "分割已取消";
inline constexpr const char* kBadCutTimes = "请输入正确的分割时间列表";
inline constexpr const char* kNoAudioFile = "请选择要分割的音频文件";
inline constexpr const char* kAudioWithPieces = "按音频分段分割时不能同时分割音频";
inline constexpr const char* kLrcRecording = "音频文件的扩展名不能是lrc";
inline constexpr const char* kOutputsClash = "两个输入文件的输出文件重名";
inline constexpr const char* kOptionFileGone = "找不到选项中的文件!";

/// Caption of every message box.
inline constexpr const char* kProgramTitle = "Tesmoro";

}  // namespace tesmoro::messages
