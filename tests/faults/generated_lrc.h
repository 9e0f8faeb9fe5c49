// Well-formed LRC files made from a seed, and a reader that turns a split's output
// files back into entries at their absolute times, checking their form on the way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tesmoro::faults {

/// One tag of the input: its time in hundredths of a second from the song's start, and
/// the lyric text that every output line of that tag must carry.
struct Entry {
    std::int64_t hundredths = 0;
    std::string text;

    friend bool operator==(const Entry&, const Entry&) = default;
    friend auto operator<=>(const Entry&, const Entry&) = default;
};

/// A segment length as the three interval texts, and the same in seconds.
struct Interval {
    const char* hours;
    const char* minutes;
    const char* seconds;
    std::int64_t lengthSeconds;
};

/// How a generated file is written: GBK, UTF-8 with its mark, UTF-16 with its mark.
enum class LrcForm { Gbk, Utf8, Utf16Le, Utf16Be };

/// "GBK", "UTF-8", "UTF-16 LE", "UTF-16 BE".
const char* formName(LrcForm form);

struct GeneratedLrc {
    std::string bytes;
    std::vector<Entry> entries;  // every tag, in no particular order (texts in UTF-8
                                 // for the UTF forms)
    LrcForm form = LrcForm::Gbk;
    bool millisecondTags = false;  // some line uses [mm:ss.xxx]
};

struct GeneratorOptions {
    std::int64_t lengthSeconds = 120;  // times cluster around its multiples
    std::size_t lines = 0;             // tag lines; 0 lets the seed choose
    std::string marker;                // when set, starts every lyric text
};

/// A well-formed LRC file: tags in the layouts [mm:ss.xx], [mm:ss.xxx], [mmm:ss.xx]
/// and [hh:mm:ss.xx], several to a line, lines in no time order, metadata, blank and
/// plain lines between them, CR LF, LF, CR or mixed line ends, in any LrcForm.
/// The same seed always gives the same file.
GeneratedLrc generateLrc(std::uint32_t seed, const GeneratorOptions& options);

struct SegmentFiles {
    std::vector<Entry> entries;         // absolute times: segment start plus tag
    std::vector<std::string> problems;  // anything not in the form a split writes
    int fileCount = 0;
};

/// Reads `folder`/`prefix`1.lrc, 2, 3, ... Every file must be in `form` (starting with
/// its mark, if any), hold lines "[mm:ss.xx]text" ending in CR LF, and every tag
/// must lie within its segment (0 to the length); file n starts at (n - 1) * length.
/// The folder must hold nothing but those files, numbered without a gap, and the last
/// file must not be empty unless it is the only one.
SegmentFiles readSegmentFiles(const std::filesystem::path& folder, const std::string& prefix,
                              LrcForm form, std::int64_t lengthSeconds);

/// Both hold the same entries as many times each; on a difference, says which entry
/// the first differing place holds on each side.
::testing::AssertionResult sameEntries(std::vector<Entry> actual, std::vector<Entry> expected);

}  // namespace tesmoro::faults
