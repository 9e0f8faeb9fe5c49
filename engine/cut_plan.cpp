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

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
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

// One time in hundredths, or an error without the value's name.
std::pair<std::int64_t, std::string> readCutTime(std::string_view text) {
    const std::string kDoesNotRead = "does not read as [[h:]mm:]ss[.f]";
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
            return {0, "a field after the first is beyond 59"};
        seconds = seconds * 60 + value;
    }
    // Half a hundredth or more rounds up: "0.005" is one hundredth.
    const std::int64_t hundredths = (seconds * 1000 + thousandths + 5) / 10;
    if (hundredths == 0)
        return {0, "a cut at 0 makes no piece"};
    return {hundredths, {}};
}

}  // namespace

CutTimeReading readCutTimes(std::string_view text) {
    CutTimeReading reading;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = trimmed(text.substr(0, comma));
        const auto [time, error] = readCutTime(item);
        if (!error.empty()) {
            reading.error = "time '" + std::string(item) + "': " + error;
            reading.times.clear();
            return reading;
        }
        if (!reading.times.empty() && time <= reading.times.back()) {
            reading.error = "time '" + std::string(item) + "' is not later than " +
                            cutTimeText(reading.times.back());
            reading.times.clear();
            return reading;
        }
        reading.times.push_back(time);
        if (comma == std::string_view::npos)
            return reading;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace tesmoro
