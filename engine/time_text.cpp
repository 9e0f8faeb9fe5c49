/*
 * Converts exact times to whole hundredths and writes hundredths as tag, word-timing and cut-time
 * texts, each part padded through appendTwoDigits.
 */
#include "engine/time_text.h"

#include <charconv>

namespace tesmoro {

std::int64_t hundredthsOf(ExactTime time) {
    // floor((ticks * 100 + perSecond / 2) / perSecond) in 128 bits, so that neither the
    // product nor a negative time rounds the wrong way.
    __extension__ typedef __int128 Wide;
    Wide ticks = time.ticks;
    Wide perSecond = time.perSecond;
    if (perSecond == 0)
        return 0;
    // A negative rate is folded into the ticks so that the divisor below is always positive.
    if (perSecond < 0) {
        ticks = -ticks;
        perSecond = -perSecond;
    }
    // Doubling both sides keeps the half exact: 2 CD frames give (400 + 75) / 150, which is 3.
    const Wide scaled = ticks * 200 + perSecond;
    const Wide divisor = perSecond * 2;
    Wide quotient = scaled / divisor;
    // Division truncates toward zero, so an inexact negative quotient is stepped down: -1/100 s
    // gives -100 / 200, truncated 0, floored -1.
    if (scaled % divisor != 0 && scaled < 0)
        --quotient;
    return static_cast<std::int64_t>(quotient);
}

void appendTwoDigits(std::string& text, std::int64_t value) {
    if (value < 10)
        text += '0';
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

namespace {

// open mm ":" ss "." xx close, each part padded on its own.
std::string bracketedTime(char open, std::int64_t minutes, std::int64_t seconds,
                          std::int64_t hundredths, char close) {
    std::string text;
    text.reserve(16);
    text += open;
    appendTwoDigits(text, minutes);
    text += ':';
    appendTwoDigits(text, seconds);
    text += '.';
    appendTwoDigits(text, hundredths);
    text += close;
    return text;
}

}  // namespace

std::string tagText(std::int64_t minutes, std::int64_t seconds, std::int64_t hundredths) {
    return bracketedTime('[', minutes, seconds, hundredths, ']');
}

std::string wordTimingText(std::int64_t hundredths) {
    const TimeParts parts = timeParts(hundredths);
    return bracketedTime('<', parts.minutes, parts.seconds, parts.hundredths, '>');
}

std::string cutTimeText(std::int64_t hundredths) {
    const std::int64_t seconds = hundredths / 100;
    std::string text;
    // Hours appear only from one hour on and are not padded; minutes then wrap at 60, so 361310
    // hundredths give "1:00:13.10".
    if (seconds >= 3600) {
        text = std::to_string(seconds / 3600);
        text += ':';
    }
    appendTwoDigits(text, seconds / 60 % 60);
    text += ':';
    appendTwoDigits(text, seconds % 60);
    text += '.';
    appendTwoDigits(text, hundredths % 100);
    return text;
}

std::string signedTimeText(std::int64_t hundredths) {
    return hundredths < 0 ? "-" + cutTimeText(-hundredths) : cutTimeText(hundredths);
}

}  // namespace tesmoro
