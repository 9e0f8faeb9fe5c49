#include "engine/segment_writer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>
#include <utility>

#include "engine/line_stream.h"
#include "engine/numbers.h"
#include "engine/text_file.h"

namespace tesmoro {

namespace {

// Two digits at least: 5 gives "05", 12 gives "12", -1 gives "0-1".
std::string pad(double value) {
    std::string text = numberText(value);
    if (value < 10)
        text.insert(text.begin(), '0');
    return text;
}

}  // namespace

double segmentSeconds(std::string_view hours, std::string_view minutes, std::string_view seconds) {
    return (lenientNumber(hours) * 60 + lenientNumber(minutes)) * 60 + lenientNumber(seconds);
}

double segmentHundredths(double totalSeconds) {
    return std::floor(totalSeconds * 100 + 0.5);
}

SegmentLength segmentLength(std::string_view hours, std::string_view minutes,
                            std::string_view seconds) {
    const double total = segmentSeconds(hours, minutes, seconds);
    if (!(total >= 0 && total < 1e12))
        return {lenientNumber(hours) * 60 + lenientNumber(minutes), lenientNumber(seconds)};
    // Whole hundredths below 10^14 are exact in a double, and so is every step here.
    const double hundredths = segmentHundredths(total);
    const double wholeMinutes = std::floor(hundredths / 6000);
    return {wholeMinutes, (hundredths - 6000 * wholeMinutes) / 100};
}

std::filesystem::path outputPath(const SegmentTarget& target, std::int16_t n) {
    return pathFromUtf8(target.folder + target.prefix + numberText(n) + ".lrc");
}

std::string outputLine(double minutes, double seconds, double centis, std::string_view text) {
    std::string line;
    line.reserve(16 + text.size());
    line += '[';
    for (const auto& [part, separator] :
         {std::pair{minutes, ':'}, std::pair{seconds, '.'}, std::pair{centis, ']'}}) {
        line += pad(part);
        line += separator;
    }
    line += text;
    return line;
}

namespace {

std::unique_ptr<TextFileWriter> createOutput(const SegmentTarget& target, std::int16_t n) {
    const std::filesystem::path path = outputPath(target, n);
    // Creating a file truncates it: never let that happen to the input.
    std::error_code error;
    if (std::filesystem::equivalent(path, target.inputFile, error)) {
        throw JobFailure({.kind = FailureKind::OutputIsInput, .path = path.string()});
    }
    auto file = std::make_unique<TextFileWriter>(path);
    file->writeRaw(byteOrderMark(target.encoding));
    return file;
}

// One output line: the tag, the text, CR LF. A UTF-16 output gets each piece converted
// from the engine's UTF-8 a slice at a time, so a long text is never held twice.
void writeOutputLine(TextFileWriter& file, TextEncoding encoding, std::string_view tag,
                     std::string_view text) {
    if (encoding != TextEncoding::Utf16Le && encoding != TextEncoding::Utf16Be) {
        file.writeRaw(tag);
        file.writeLine(text);
        return;
    }
    constexpr std::size_t kSlice = 16 * 1024;
    std::string units;
    for (std::string_view rest : {tag, text, kLineEnd}) {
        while (!rest.empty()) {
            // A slice ends before a character's continuation bytes (10xxxxxx).
            std::size_t length = std::min(rest.size(), kSlice);
            while (length < rest.size() && length > 0 &&
                   (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80) {
                --length;
            }
            if (length == 0)
                length = std::min(rest.size(), kSlice);
            units.clear();
            appendUtf16(units, rest.substr(0, length), encoding);
            file.writeRaw(units);
            rest.remove_prefix(length);
        }
    }
}

}  // namespace

void writeSegments(const EntryTable& table, SegmentLength length, const SegmentTarget& target,
                   std::int16_t& segmentNumber) {
    double limitMinutes = length.minutes;
    double limitSeconds = length.seconds;
    std::unique_ptr<TextFileWriter> file = createOutput(target, segmentNumber);

    for (std::size_t k = 1; k <= table.count;) {
        double m = table.minutes[k];
        const double s = table.seconds[k];
        const double c = table.centis[k];
        // Inside when before the limit's minute, or at it and not past its second; the
        // hundredths take no part.
        if (m < limitMinutes || (m == limitMinutes && s <= limitSeconds)) {
            // Relative seconds are carried into the minutes by one step at most.
            double relativeSeconds = s - limitSeconds + length.seconds;
            if (relativeSeconds < 0) {
                relativeSeconds += 60;
                m -= 1;
            } else if (relativeSeconds >= 60) {
                relativeSeconds -= 60;
                m += 1;
            }
            const double relativeMinutes = m - limitMinutes + length.minutes;
            writeOutputLine(*file, target.encoding,
                            outputLine(relativeMinutes, relativeSeconds, c, {}), table.texts[k]);
            ++k;
            continue;
        }
        // Beyond the limit: the next file, and the same entry again against the next
        // limit. A skipped segment leaves an empty file.
        file->close();
        if (segmentNumber == 32767) {
            const std::string next = target.folder + target.prefix + "32768.lrc";
            throw JobFailure(
                {.kind = FailureKind::TooManyFiles, .path = pathFromUtf8(next).string()});
        }
        ++segmentNumber;
        file = createOutput(target, segmentNumber);
        limitSeconds += length.seconds;
        // Exactly 60 stays as it is; only more is folded into the minutes.
        if (limitSeconds > 60) {
            limitSeconds -= 60;
            limitMinutes += 1;
        }
        limitMinutes += length.minutes;
    }
    file->close();
}

}  // namespace tesmoro
