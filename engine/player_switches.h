// The three on-or-off player choices, each once: the member it sets, the key the
// window keeps it under, the command line's flag, and the texts either front shows.
#pragma once

#include <array>
#include <string_view>

#include "engine/split_job.h"  // PlayerChoices

namespace tesmoro {

struct PlayerSwitch {
    bool PlayerChoices::*member;
    std::string_view settingsKey;  // in the window's kept options
    std::string_view flag;         // the long option, without its "--"
    std::string_view help;         // the command line's help, lines joined by '\n'
    std::string_view controlName;  // the options window's check box
    std::string_view caption;      // its text (UTF-8), "&" before the mnemonic
    std::string_view summaryWord;  // in the main window's summary of the choices
};

inline constexpr std::array<PlayerSwitch, 3> kPlayerSwitches{{
    {&PlayerChoices::carryLine, "carryLine", "carry-line",
     "start every file after the first with the line sung\nacross its start, at [00:00.00]",
     "ChkCarryLine", "在每段开头重复跨段的歌词(&R)", "续接歌词"},
    {&PlayerChoices::keepHeader, "keepHeader", "keep-header",
     "copy the [ti:], [ar:], ... header lines of INPUT to\nthe top of every file ([length:] "
     "never)",
     "ChkKeepHeader", "每段保留文件头标签(&K)", "保留标签"},
    {&PlayerChoices::applyOffset, "applyOffset", "apply-offset",
     "shift every time by INPUT's [offset:ms] and write none", "ChkApplyOffset",
     "按 [offset:] 调整时间(&O)", "应用偏移"},
}};

}  // namespace tesmoro
