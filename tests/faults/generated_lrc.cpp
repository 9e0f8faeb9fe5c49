/*
 * Builds seeded random LRC inputs together with the entries a split of them must yield, reads a
 * folder of split output back into comparable entries, and compares the two. Every random choice
 * of generateLrc comes from one Dice, so a seed and options always give the same bytes and
 * entries. UTF-16 inputs are written as UTF-8 and converted at the end, and readSegmentFiles
 * converts UTF-16 output back to UTF-8, so both sides of sameEntries hold UTF-8 text, or raw GBK
 * bytes for GBK. readSegmentFiles gathers every deviation from the expected file names, marks,
 * line ends and tag syntax into problems rather than stopping at the first.
 */
#include "tests/faults/generated_lrc.h"

#include <algorithm>
#include <random>
#include <set>
#include <string_view>
#include <utility>

#include "tests/support/byte_files.h"

namespace tesmoro::faults {

namespace fs = std::filesystem;

namespace {

/// Choices from a Mersenne Twister, whose output is the same on every platform
/// (unlike the standard distributions).
class Dice {
public:
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}
    // count must not be zero, since the remainder by zero is undefined; below(3) gives 0, 1 or 2.
    std::uint32_t below(std::uint32_t count) {
        return static_cast<std::uint32_t>(m_engine() % count);
    }
    bool oneIn(std::uint32_t count) { return below(count) == 0; }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        // items must not be empty, because an empty vector makes below divide by zero.
        return items[below(static_cast<std::uint32_t>(items.size()))];
    }

private:
    std::mt19937 m_engine;
};

// Pads with zeros on the left and never cuts: digits(7, 2) is "07" and digits(123, 2) stays "123".
std::string digits(std::int64_t value, std::size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

/// A character of the file's encoding; never CR or LF.
std::string character(Dice& dice, bool utf8) {
    // Two draws in three give ASCII: 0x20 + 0..0x5E covers 0x20..0x7E.
    if (dice.below(3) != 0) {
        // Printable ASCII, brackets included.
        return std::string(1, static_cast<char>(0x20 + dice.below(0x5F)));
    }
    std::string bytes;
    if (!utf8) {
        // Any GBK pair: lead 81..FE, trail 40..7E or 80..FE. Trails 5B and 5D are the
        // bytes of "[" and "]" and must not be taken for brackets.
        bytes += static_cast<char>(0x81 + dice.below(0x7E));
        // 0xBE trail choices: 0..0x3E map to 0x40..0x7E, and 0x3F..0xBD map to 0x80..0xFE; trail
        // 0x3F, for instance, gives 0x80.
        const std::uint32_t trail = dice.below(0x3F + 0x7F);
        bytes += static_cast<char>(trail < 0x3F ? 0x40 + trail : 0x80 + (trail - 0x3F));
        return bytes;
    }
    const auto continuation = [](std::uint32_t bits) {
        return static_cast<char>(0x80 | (bits & 0x3F));
    };
    switch (dice.below(3)) {
        case 0: {  // U+00A0..U+07FF
            // Two-byte form: U+00A0 gives C2 A0.
            const std::uint32_t code = 0xA0 + dice.below(0x800 - 0xA0);
            bytes += static_cast<char>(0xC0 | (code >> 6));
            bytes += continuation(code);
            break;
        }
        case 1: {  // CJK ideographs U+4E00..U+9FFF
            const std::uint32_t code = 0x4E00 + dice.below(0x5200);
            bytes += static_cast<char>(0xE0 | (code >> 12));
            bytes += continuation(code >> 6);
            bytes += continuation(code);
            break;
        }
        default: {  // pictographs U+1F300..U+1F5FF
            // These four-byte characters become surrogate pairs once the text is converted to
            // UTF-16.
            const std::uint32_t code = 0x1F300 + dice.below(0x300);
            bytes += static_cast<char>(0xF0 | (code >> 18));
            bytes += continuation(code >> 12);
            bytes += continuation(code >> 6);
            bytes += continuation(code);
            break;
        }
    }
    return bytes;
}

// The byte-order mark that opens a file of the form; GBK has none, so its mark is empty.
std::string markOf(LrcForm form) {
    switch (form) {
        case LrcForm::Utf8:
            return "\xEF\xBB\xBF";
        case LrcForm::Utf16Le:
            return "\xFF\xFE";
        case LrcForm::Utf16Be:
            return "\xFE\xFF";
        case LrcForm::Gbk:
            break;
    }
    return "";
}

// Writes one 16-bit unit in the chosen byte order; 0x4E00 becomes 00 4E when little.
void pushUnit(std::string& out, std::uint32_t unit, bool little) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    out += little ? low : high;
    out += little ? high : low;
}

/// UTF-16 of well-formed UTF-8 (what this generator writes).
std::string toUtf16(std::string_view utf8, bool little) {
    std::string units;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The sequence length is read from the lead byte alone, which is enough for the
        // well-formed UTF-8 this generator writes.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        std::uint32_t code = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
        for (std::size_t k = 1; k < length; ++k)
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        // U+1F300 less 0x10000 is 0xF300; its top ten bits 0x3C give D83C and its low ten bits
        // 0x300 give DF00.
        if (code >= 0x10000) {
            pushUnit(units, 0xD800 + ((code - 0x10000) >> 10), little);
            pushUnit(units, 0xDC00 + ((code - 0x10000) & 0x3FF), little);
        } else {
            pushUnit(units, code, little);
        }
        i += length;
    }
    return units;
}

/// UTF-8 of UTF-16 bytes; false when they are not well-formed UTF-16.
bool fromUtf16(std::string_view units, bool little, std::string& utf8) {
    // An odd byte count cannot hold whole units.
    if (units.size() % 2 != 0)
        return false;
    const auto unitAt = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(units[i]);
        const auto b = static_cast<unsigned char>(units[i + 1]);
        return little ? std::uint32_t{b} << 8 | a : std::uint32_t{a} << 8 | b;
    };
    for (std::size_t i = 0; i < units.size(); i += 2) {
        std::uint32_t code = unitAt(i);
        // A low surrogate with no high one before it is malformed.
        if (code >= 0xDC00 && code <= 0xDFFF)
            return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            // A high surrogate needs a whole second unit after it, bytes i+2 and i+3.
            if (i + 3 >= units.size())
                return false;
            const std::uint32_t low = unitAt(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        // Re-encodes the code point in UTF-8 by range: one to four bytes.
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | code >> 6);
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | code >> 12);
            utf8 += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | code >> 18);
            utf8 += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            utf8 += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return true;
}

struct Text {
    std::string bytes;
    bool endsInBracket = false;  // its last character is "]"
};

/// Lyric text that does not start with "[" (that would read as another tag).
Text lyricText(Dice& dice, bool utf8, const std::string& marker) {
    // The marker opens the text, so with a non-empty marker a "[" may follow it; one text in eight
    // has no characters beyond the marker.
    Text text{marker, false};
    const std::uint32_t length = dice.oneIn(8) ? 0 : 1 + dice.below(12);
    for (std::uint32_t i = 0; i < length; ++i) {
        std::string c = character(dice, utf8);
        if (text.bytes.empty() && c == "[")
            c = "(";
        // Only the last character counts, so a "]" earlier in the text leaves the flag false.
        text.endsInBracket = c == "]";
        text.bytes += c;
    }
    if (text.bytes.empty())
        text.endsInBracket = false;
    return text;
}

// `thousandth` is the third fraction digit of the millisecond layout (3), which the
// split cuts off.
std::string tag(std::int64_t hundredths, int layout, std::uint32_t thousandth) {
    // 12345 hundredths are 2 min 3.45 s: layout 0 gives [02:03.45], 1 gives [002:03.45], 2 gives
    // [00:02:03.45], and 3 gives [02:03.45d] with d the thousandth. digits never cuts, so layouts
    // 0 and 3 spell two-digit minutes only up to 99.
    const std::int64_t minutes = hundredths / 6000;
    const std::string rest =
        ":" + digits(hundredths / 100 % 60, 2) + "." + digits(hundredths % 100, 2) + "]";
    switch (layout) {
        case 0:
            return "[" + digits(minutes, 2) + rest;
        case 3:
            return "[" + digits(minutes, 2) + rest.substr(0, rest.size() - 1) +
                   std::to_string(thousandth) + "]";
        case 1:
            return "[" + digits(minutes, 3) + rest;
        default:
            return "[" + digits(minutes / 60, 2) + ":" + digits(minutes % 60, 2) + rest;
    }
}

std::string otherLine(Dice& dice, bool utf8) {
    // Seven kinds of line that carry no time tag and add no entry; if any reached the output,
    // readSegmentFiles would report it as not a tag line.
    switch (dice.below(7)) {
        case 0:
            return "[ti:" + lyricText(dice, utf8, "").bytes + "]";
        case 1:
            return "[ar:" + lyricText(dice, utf8, "").bytes + "]";
        case 2:
            return "[offset:+" + std::to_string(dice.below(2000)) + "]";
        case 3:
            return "[by:tesmoro]";
        case 4:
            return "";
        case 5:
            return std::string(1 + dice.below(3), ' ');
        default: {
            const std::string words = lyricText(dice, utf8, "").bytes;
            // A text-only line never comes out empty.
            return words.empty() ? std::string("words") : words;
        }
    }
}

}  // namespace

const char* formName(LrcForm form) {
    switch (form) {
        case LrcForm::Utf8:
            return "UTF-8";
        case LrcForm::Utf16Le:
            return "UTF-16 LE";
        case LrcForm::Utf16Be:
            return "UTF-16 BE";
        case LrcForm::Gbk:
            break;
    }
    return "GBK";
}

// Draws the form, the last minute, the lines with their tags, then the order, the header and the
// line ends, all from one Dice.
GeneratedLrc generateLrc(std::uint32_t seed, const GeneratorOptions& options) {
    Dice dice(seed);
    GeneratedLrc lrc;
    // The form is the first draw, so it depends on the seed alone.
    lrc.form = std::vector<LrcForm>{LrcForm::Gbk, LrcForm::Utf8, LrcForm::Utf16Le,
                                    LrcForm::Utf16Be}[dice.below(4)];
    // The UTF-16 forms are generated as UTF-8 and converted at the end.
    const bool utf8 = lrc.form != LrcForm::Gbk;
    const std::int64_t lastMinute = std::vector<std::int64_t>{20, 100, 400}[dice.below(3)];
    const std::int64_t end = lastMinute * 6000;
    // Segment length in hundredths; lengthSeconds must not be zero, since the boundary draw
    // divides by it.
    const std::int64_t length = options.lengthSeconds * 100;

    // Many times fall on a segment boundary or next to one, where files change.
    const auto time = [&]() -> std::int64_t {
        // One time in three is drawn near a segment boundary; with a length of 12000 (2 min),
        // boundary 24000 and offset -1, the tag falls at 23999, the last hundredth of the second
        // segment.
        if (!dice.oneIn(3))
            return dice.below(static_cast<std::uint32_t>(end));
        const std::int64_t boundary =
            dice.below(static_cast<std::uint32_t>(end / length + 1)) * length;
        const std::int64_t within = 1 + dice.below(99);  // hundredths inside one second
        const std::vector<std::int64_t> offsets = {0, within, -within, 100, -100, -1};
        return std::clamp<std::int64_t>(boundary + dice.pick(offsets), 0, end);
    };

    std::vector<std::string> lines;
    // options.lines of zero means a random count of 1 to 150 tag lines.
    const std::size_t tagLines = options.lines != 0 ? options.lines : 1 + dice.below(150);
    for (std::size_t i = 0; i < tagLines; ++i) {
        // One line in three carries 2 to 4 tags that share its text, each yielding its own entry.
        std::vector<std::int64_t> times(dice.oneIn(3) ? 2 + dice.below(3) : 1);
        for (std::int64_t& t : times)
            t = time();
        // One layout per line, as the first tag decides it for the whole line; only
        // layouts that can spell every time of the line.
        const std::int64_t latest = *std::max_element(times.begin(), times.end()) / 6000;
        std::vector<int> layouts = {1, 2};
        // Two-digit minute layouts are offered only while the latest tag of the line stays at
        // minute 99 or below.
        if (latest <= 99) {
            layouts.push_back(0);
            layouts.push_back(3);
        }
        const int layout = dice.pick(layouts);
        lrc.millisecondTags = lrc.millisecondTags || layout == 3;
        const Text text = lyricText(dice, utf8, options.marker);
        std::string line;
        for (const std::int64_t t : times) {
            line += tag(t, layout, dice.below(10));
            // A line ending in "]" gets a blank: so does one whose text is empty.
            lrc.entries.push_back(
                {t, text.bytes + (text.bytes.empty() || text.endsInBracket ? " " : "")});
        }
        lines.push_back(line + text.bytes);
        if (dice.oneIn(4))
            lines.push_back(otherLine(dice, utf8));
    }
    // Shuffles the lines by swapping each with a random earlier or equal position, so tag times
    // reach the file out of order.
    for (std::size_t i = lines.size(); i > 1; --i)
        std::swap(lines[i - 1], lines[dice.below(static_cast<std::uint32_t>(i))]);
    if (dice.oneIn(2))
        lines.insert(lines.begin(), {"[ti:Song]", "[ar:Singer]", "[al:Album]"});

    const std::vector<std::string> ends = {"\r\n", "\n", "\r"};
    // Values 0 to 2 choose one end for every line, and 3 draws an end per line.
    const std::uint32_t style = dice.below(4);  // one of the three, or mixed
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        // One time in three the last line has no end at all.
        if (i + 1 < lines.size() || !dice.oneIn(3))
            text += style < 3 ? ends[style] : dice.pick(ends);
    }
    lrc.bytes = markOf(lrc.form) + (lrc.form == LrcForm::Utf16Le || lrc.form == LrcForm::Utf16Be
                                        ? toUtf16(text, lrc.form == LrcForm::Utf16Le)
                                        : text);
    return lrc;
}

namespace {

// Reads a run of digits: exactly width of them, or two or more when width is 0. "123:" read with
// width 0 gives 123, while "5." with width 2 fails.
bool readNumber(std::string_view& text, std::size_t width, std::int64_t& value) {
    // `width` digits exactly, or 0 for two or more (a padded number).
    std::size_t count = 0;
    while (count < text.size() && text[count] >= '0' && text[count] <= '9')
        ++count;
    if (width != 0 ? count != width : count < 2)
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value * 10 + (text[i] - '0');
    text.remove_prefix(count);
    return true;
}

bool readChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

SegmentFiles readSegmentFiles(const fs::path& folder, const std::string& prefix, LrcForm form,
                              std::int64_t lengthSeconds) {
    SegmentFiles result;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());

    bool lastWasEmpty = false;
    // Files are taken as prefix1.lrc, prefix2.lrc and so on until the first missing number; with
    // p1, p2 and p4 present, fileCount is 2 and p4 is left in names to be reported as unexpected.
    for (int n = 1; names.erase(prefix + std::to_string(n) + ".lrc") != 0; ++n) {
        result.fileCount = n;
        const std::string where = prefix + std::to_string(n) + ".lrc";
        const std::string raw = tesmoro::testing::readFile(folder / where);
        const std::string mark = markOf(form);
        // GBK output must carry no mark, so any of the three marks at its start is a problem.
        const bool otherMark = raw.starts_with("\xEF\xBB\xBF") || raw.starts_with("\xFF\xFE") ||
                               raw.starts_with("\xFE\xFF");
        if (!raw.starts_with(mark) || (mark.empty() && otherMark)) {
            result.problems.push_back(where + ": not the mark of " + formName(form));
            continue;
        }
        std::string bytes = raw.substr(mark.size());
        if (form == LrcForm::Utf16Le || form == LrcForm::Utf16Be) {
            std::string utf8;
            if (!fromUtf16(bytes, form == LrcForm::Utf16Le, utf8)) {
                result.problems.push_back(where + ": not well-formed UTF-16");
                continue;
            }
            bytes = utf8;
        }
        std::string_view rest = bytes;
        // Set only for files that pass the mark and UTF-16 checks, so after the loop it tells
        // whether the last such file had no lines.
        lastWasEmpty = rest.empty();
        while (!rest.empty()) {
            // Every output line must end in CR LF whatever ends the input used; a line without one
            // ends the reading of that file.
            const std::size_t end = rest.find("\r\n");
            if (end == std::string_view::npos) {
                result.problems.push_back(where + ": a line without CR LF");
                break;
            }
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end + 2);
            std::int64_t minutes = 0;
            std::int64_t seconds = 0;
            std::int64_t centis = 0;
            const std::string_view minutesText = line.substr(1);
            // Rejects a zero-padded minute of three or more digits such as [002:...]; minutes
            // below 100 must be written with exactly two digits.
            const bool padded = minutesText.size() > 2 && minutesText[0] == '0' &&
                                minutesText[1] >= '0' && minutesText[1] <= '9' &&
                                minutesText[2] >= '0' && minutesText[2] <= '9';
            if (!readChar(line, '[') || padded || !readNumber(line, 0, minutes) ||
                !readChar(line, ':') || !readNumber(line, 2, seconds) || !readChar(line, '.') ||
                !readNumber(line, 2, centis) || !readChar(line, ']') || seconds >= 60) {
                result.problems.push_back(
                    where + ": not a tag line: " + std::string(rest.data() - end - 2, end));
                continue;
            }
            const std::int64_t relative = minutes * 60 + seconds;
            // A tag exactly at the segment length is accepted; a later one is reported but still
            // recorded.
            if (relative > lengthSeconds) {
                result.problems.push_back(
                    where + ": tag beyond its segment: " + std::string(rest.data() - end - 2, end));
            }
            // Segment n starts at (n - 1) segment lengths: in p2.lrc with a length of 120,
            // [00:05.50] becomes (120 + 5) * 100 + 50 = 12550 hundredths.
            const std::int64_t start = (n - 1) * lengthSeconds;
            result.entries.push_back({(start + relative) * 100 + centis, std::string(line)});
        }
    }
    if (result.fileCount == 0)
        result.problems.push_back("no file " + prefix + "1.lrc");
    // A single empty file is accepted; only a file after the first may not be empty.
    if (result.fileCount > 1 && lastWasEmpty)
        result.problems.push_back("the last file is empty");
    for (const std::string& name : names)
        result.problems.push_back("unexpected file " + name);
    return result;
}

namespace {

std::string describe(const Entry& entry) {
    const std::int64_t t = entry.hundredths;
    std::string text =
        std::to_string(t / 6000) + ":" + digits(t / 100 % 60, 2) + "." + digits(t % 100, 2) + " \"";
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : entry.text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes outside printable ASCII are shown as \x and two hex digits, so GBK and UTF-8 text
        // stays readable in the failure message.
        if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            text += "\\x";
            text += kDigits[byte >> 4];
            text += kDigits[byte & 0x0F];
        }
    }
    return text + "\"";
}

}  // namespace

::testing::AssertionResult sameEntries(std::vector<Entry> actual, std::vector<Entry> expected) {
    // Sorting both makes file order and the input shuffle irrelevant: only how often each entry
    // occurs counts, so a lost or doubled tag shows up as a difference.
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // Only the first differing entry after sorting is reported, together with both totals.
    const auto mismatch =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    auto failure = ::testing::AssertionFailure();
    failure << actual.size() << " entries in the files, " << expected.size()
            << " tags in the input; first difference in time order:";
    failure << "\n  files: "
            << (mismatch.first != actual.end() ? describe(*mismatch.first) : "(none)");
    failure << "\n  input: "
            << (mismatch.second != expected.end() ? describe(*mismatch.second) : "(none)");
    return failure;
}

}  // namespace tesmoro::faults
