#include "engine/cut_plan.h"

#include <cmath>
#include <utility>

#include "engine/numbers.h"

namespace tesmoro {

SegmentLength readSegmentLength(std::string_view hours, std::string_view minutes,
                                std::string_view seconds) {
    SegmentLength length;
    length.hours = lenientNumber(hours);
    length.minutes = lenientNumber(minutes);
    length.seconds = lenientNumber(seconds);
    const double total = (length.hours * 60 + length.minutes) * 60 + length.seconds;
    length.finite = std::isfinite(total);
    if (!length.finite || total < 0)
        return length;
    // Whole hundredths up to kEndlessLength are exact in a double; anything longer acts
    // the same, as one piece.
    const double hundredths = std::floor(total * 100 + 0.5);
    length.hundredths = hundredths >= static_cast<double>(kEndlessLength)
                            ? kEndlessLength
                            : static_cast<std::int64_t>(hundredths);
    return length;
}

CutPlan CutPlan::fixedLength(std::int64_t hundredths) {
    CutPlan plan;
    plan.m_length = hundredths;
    return plan;
}

CutPlan CutPlan::atTimes(std::vector<std::int64_t> cuts) {
    CutPlan plan;
    plan.m_cuts = std::move(cuts);
    return plan;
}

namespace {

constexpr std::size_t kMostDigits = 9;

// The separators of a list of times, each a byte sequence in UTF-8: the commas (ASCII,
// full-width, the enumeration comma) and the spaces (with the ideographic space an
// input method types).
constexpr std::string_view kCommas[] = {",", "\xEF\xBC\x8C", "\xE3\x80\x81"};
constexpr std::string_view kSpaces[] = {" ", "\t", "\r", "\n", "\xE3\x80\x80"};

// The length of the separator of `set` that `text` starts with, or 0.
template <std::size_t N>
std::size_t separatorAt(std::string_view text, const std::string_view (&set)[N]) {
    for (const std::string_view separator : set) {
        if (text.starts_with(separator))
            return separator.size();
    }
    return 0;
}

void skipSpaces(std::string_view& text) {
    while (const std::size_t length = separatorAt(text, kSpaces))
        text.remove_prefix(length);
}

// The time at the start of `text`, up to the next comma or space, taken off `text`.
std::string_view takeItem(std::string_view& text) {
    std::size_t end = 0;
    while (end < text.size() && separatorAt(text.substr(end), kCommas) == 0 &&
           separatorAt(text.substr(end), kSpaces) == 0) {
        ++end;
    }
    const std::string_view item = text.substr(0, end);
    text.remove_prefix(end);
    return item;
}

// Digits only, at least one and not too many to add up safely.
bool readDigits(std::string_view text, std::int64_t& value) {
    if (text.empty() || text.size() > kMostDigits)
        return false;
    value = 0;
    for (const char c : text) {
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

using FaultKind = CutTimeFault::Kind;

// One time in hundredths, or what is wrong with it.
std::pair<std::int64_t, FaultKind> readCutTime(std::string_view text) {
    constexpr FaultKind kDoesNotRead = FaultKind::Unread;
    std::string_view fields[3];
    std::size_t count = 0;
    while (true) {
        const std::size_t colon = text.find(':');
        if (count == 2 && colon != std::string_view::npos)
            return {0, kDoesNotRead};
        fields[count++] = text.substr(0, colon);
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
    }
    // The last field holds the seconds and an optional fraction of up to three digits.
    std::string_view& last = fields[count - 1];
    std::int64_t thousandths = 0;
    if (const std::size_t dot = last.find('.'); dot != std::string_view::npos) {
        const std::string_view fraction = last.substr(dot + 1);
        std::int64_t digits = 0;
        if (fraction.size() > 3 || !readDigits(fraction, digits))
            return {0, kDoesNotRead};
        for (std::size_t i = fraction.size(); i < 3; ++i)
            digits *= 10;
        thousandths = digits;
        last = last.substr(0, dot);
    }
    std::int64_t seconds = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t value = 0;
        if (!readDigits(fields[i], value))
            return {0, kDoesNotRead};
        if (i > 0 && value > 59)
            return {0, FaultKind::FieldBeyond59};
        seconds = seconds * 60 + value;
    }
    // Half a hundredth or more rounds up: "0.005" is one hundredth.
    const std::int64_t hundredths = (seconds * 1000 + thousandths + 5) / 10;
    if (hundredths == 0)
        return {0, FaultKind::Zero};
    return {hundredths, FaultKind::None};
}

}  // namespace

CutTimeReading readCutTimes(std::string_view text) {
    CutTimeReading reading;
    const auto refuse = [&reading](FaultKind kind, std::string_view item) {
        reading.fault.kind = kind;
        reading.fault.item = std::string(item);
        reading.fault.position = reading.times.size() + 1;
        reading.fault.previous = reading.times.empty() ? 0 : reading.times.back();
        reading.times.clear();
        return reading;
    };
    skipSpaces(text);
    while (true) {
        // A comma where a time should be leaves an empty one: ",1:00" and "1:00,,2:00".
        const std::string_view item = takeItem(text);
        const auto [time, fault] = readCutTime(item);
        if (fault != FaultKind::None)
            return refuse(fault, item);
        if (!reading.times.empty() && time <= reading.times.back())
            return refuse(FaultKind::NotLater, item);
        reading.times.push_back(time);
        skipSpaces(text);
        if (text.empty())
            return reading;
        // Spaces alone separate two times; a comma may stand between them as well, and
        // then a time must follow it ("1:00," ends in an empty one).
        if (const std::size_t comma = separatorAt(text, kCommas)) {
            text.remove_prefix(comma);
            skipSpaces(text);
        }
    }
}

}  // namespace tesmoro
