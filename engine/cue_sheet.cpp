#include "engine/cue_sheet.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/characters.h"
#include "engine/input_file.h"
#include "engine/output_encoding.h"
#include "engine/time_text.h"

namespace tesmoro {

namespace {

constexpr std::size_t kLargestSheet = 1024 * 1024;
constexpr std::size_t kSheetBlock = 64 * 1024;

std::string_view nextWord(std::string_view& line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    std::size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t')
        ++end;
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

bool sameWord(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i] >= 'a' && word[i] <= 'z' ? static_cast<char>(word[i] - 32) : word[i];
        if (c != keyword[i])
            return false;
    }
    return true;
}

// "mm:ss:ff" as frames of 1/75 s, or -1 when it does not read.
std::int64_t frames(std::string_view text) {
    std::int64_t parts[3] = {0, 0, 0};
    std::size_t part = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        if (c == ':') {
            if (digits == 0 || ++part > 2)
                return -1;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 6) {
            parts[part] = parts[part] * 10 + (c - '0');
            ++digits;
        } else {
            return -1;
        }
    }
    if (part != 2 || digits == 0 || parts[1] > 59 || parts[2] > 74)
        return -1;
    return (parts[0] * 60 + parts[1]) * 75 + parts[2];
}

CueSheetReading refuse(SourceFault fault, std::size_t line, std::size_t track = 0,
                       std::string_view value = {}) {
    CueSheetReading reading;
    reading.fault = fault;
    reading.line = line;
    reading.track = track;
    reading.value = std::string(value);
    return reading;
}

bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (byteAt(text, i) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = decodeUtf8(text.substr(i)).length;
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// The text of a TITLE or PERFORMER line after its keyword: what stands between the
// quotes ("\"Blue in Green\"" is Blue in Green), or the rest of the line unquoted.
std::string_view quotedText(std::string_view rest) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
        rest.remove_suffix(1);
    if (rest.starts_with('"')) {
        rest.remove_prefix(1);
        if (rest.ends_with('"'))
            rest.remove_suffix(1);
    }
    return rest;
}

// The texts of a sheet in UTF-8: as they stand, or decoded from GBK. GBK's second
// bytes are never a quote or a line end, so the lines and quotes are found first.
class SheetTexts {
public:
    explicit SheetTexts(bool gbk) {
        if (gbk)
            m_gbk.emplace(TextEncoding::Gbk, OutputEncoding::Utf8);
    }

    std::string utf8(std::string_view text) {
        // A text that does not decode (GBK bytes behind a UTF-8 mark) gives no tag.
        if (!m_gbk)
            return isUtf8(text) ? std::string(text) : std::string();
        std::string converted;
        const OutputEncoder::Sink append = [&converted](std::string_view bytes) {
            converted += bytes;
        };
        // Nor does one that is not GBK either (a sheet in another encoding).
        try {
            m_gbk->beginLine(0);
            m_gbk->add(text, append);
            m_gbk->endLine(append);
        } catch (const JobFailure&) {
            return {};
        }
        return converted;
    }

private:
    std::optional<OutputEncoder> m_gbk;
};

// A sheet marked as UTF-16, in UTF-8; nothing when it is not well-formed, with the
// line at fault.
std::optional<std::string> fromUtf16(std::string_view content, std::size_t& faultLine) {
    StringSource bytes(content);
    InputText text(bytes, {});
    std::string decoded;
    char block[4096];
    try {
        while (const std::size_t count = text.read(block, sizeof block))
            decoded.append(block, count);
    } catch (const JobFailure& failure) {
        faultLine = failure.facts().line;
        return std::nullopt;
    }
    return decoded;
}

}  // namespace

CueSheetReading readCueSheetText(std::string_view content) {
    std::string decoded;
    bool gbk = false;
    if (content.starts_with(kUtf8ByteOrderMark)) {
        content.remove_prefix(kUtf8ByteOrderMark.size());
    } else if (content.starts_with(byteOrderMark(TextEncoding::Utf16Le)) ||
               content.starts_with(byteOrderMark(TextEncoding::Utf16Be))) {
        std::size_t faultLine = 0;
        std::optional<std::string> utf8 = fromUtf16(content, faultLine);
        if (!utf8)
            return refuse(SourceFault::SheetNotUtf16, faultLine);
        decoded = std::move(*utf8);
        content = decoded;
    } else {
        gbk = !isUtf8(content);
    }
    SheetTexts texts(gbk);
    CueTexts album;
    std::vector<CueTexts> trackTexts;
    std::size_t files = 0;
    std::size_t tracks = 0;
    bool trackHasStart = true;
    std::size_t trackLine = 0;
    std::int64_t lastStart = -1;  // the INDEX 01 of the track before, in hundredths
    std::vector<std::int64_t> starts;
    std::size_t number = 0;
    while (!content.empty()) {
        // CR LF, CR and LF each end a line.
        std::size_t end = content.find_first_of("\r\n");
        std::string_view line = content.substr(0, end);
        if (end == std::string_view::npos) {
            content = {};
        } else {
            const bool crlf =
                content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n';
            content.remove_prefix(end + (crlf ? 2 : 1));
        }
        ++number;
        const std::string_view keyword = nextWord(line);
        if (sameWord(keyword, "FILE")) {
            if (++files > 1)
                return refuse(SourceFault::SheetManyFiles, number);
        } else if (sameWord(keyword, "TRACK")) {
            if (!trackHasStart)
                return refuse(SourceFault::TrackWithoutStart, trackLine, tracks);
            ++tracks;
            trackTexts.emplace_back();
            trackHasStart = false;
            trackLine = number;
        } else if (sameWord(keyword, "TITLE") || sameWord(keyword, "PERFORMER")) {
            // Before the first TRACK they are the whole recording's.
            CueTexts& owner = tracks > 0 ? trackTexts.back() : album;
            std::string& text = sameWord(keyword, "TITLE") ? owner.title : owner.performer;
            text = texts.utf8(quotedText(line));
        } else if (sameWord(keyword, "INDEX") && tracks > 0) {
            const std::string_view index = nextWord(line);
            if (index != "01" && index != "1")
                continue;
            // A second start would be a cut of its own, in the middle of the track.
            if (trackHasStart)
                return refuse(SourceFault::TrackTwoStarts, number, tracks);
            const std::string_view time = nextWord(line);
            const std::int64_t frame = frames(time);
            if (frame < 0)
                return refuse(SourceFault::IndexTimeUnread, number, tracks, time);
            // Frames of 1/75 s to hundredths, half up: 1 frame is 1.33, 2 frames 2.67.
            const std::int64_t hundredths = hundredthsOf({frame, 75});
            // Each track starts after the one before, and a cut after the recording's
            // start: track 2 at 00:00:00 gives no piece 1.
            if (tracks > 1 && hundredths <= std::max<std::int64_t>(lastStart, 0)) {
                return refuse(SourceFault::TrackNotLater, number, tracks);
            }
            if (tracks > 1)
                starts.push_back(hundredths);
            lastStart = hundredths;
            trackHasStart = true;
        }
    }
    if (!trackHasStart)
        return refuse(SourceFault::TrackWithoutStart, trackLine, tracks);
    if (tracks < 2)
        return refuse(SourceFault::SheetFewTracks, 0, tracks);
    CueSheetReading reading;
    reading.cuts = std::move(starts);
    reading.album = std::move(album);
    reading.tracks = std::move(trackTexts);
    return reading;
}

CueSheet readCueSheet(const std::filesystem::path& path, const std::string& shownPath,
                      const GoOn& goOn) {
    InputFile file(path, shownPath);
    // A sheet is small: a few blocks between asks hear a stop on the slowest disk.
    HeededSource source(file, goOn, 4);
    std::string content;
    std::size_t used = 0;
    while (used <= kLargestSheet) {
        content.resize(used + kSheetBlock);
        const std::size_t count = source.read(content.data() + used, kSheetBlock);
        if (count == 0)
            break;
        used += count;
    }
    content.resize(used);
    file.close();
    if (content.size() > kLargestSheet) {
        throw JobFailure({.kind = FailureKind::BadCutSource,
                          .path = shownPath,
                          .input = FailedInput::CueSheet,
                          .fault = SourceFault::SheetTooLarge});
    }
    CueSheetReading sheet = readCueSheetText(content);
    if (sheet.fault != SourceFault::None) {
        throw JobFailure({.kind = FailureKind::BadCutSource,
                          .path = shownPath,
                          .line = sheet.line,
                          .value = std::move(sheet.value),
                          .count = sheet.track,
                          .input = FailedInput::CueSheet,
                          .fault = sheet.fault});
    }
    return std::move(static_cast<CueSheet&>(sheet));
}

}  // namespace tesmoro
