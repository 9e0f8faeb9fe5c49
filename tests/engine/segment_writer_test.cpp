/*
 * Tests writeSegments, which takes an EntryTable filled from slot 1 in time order, a CutPlan and a
 * SegmentTarget. It writes one numbered .lrc file per piece, with each tag shifted back by its
 * piece's start, and appends one WrittenPiece per file. The split helper fills the table, runs the
 * writer in a temporary folder and reads back p1.lrc, p2.lrc and so on until a number is missing.
 * Plans come either from a length, which readSegmentLength turns from hours, minutes and seconds
 * text into hundredths, or from a list of cut times in hundredths. Further tests cover file names,
 * the file number limit, byte order marks, and refusing to overwrite inputs or scratch files.
 */
#include "engine/segment_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/job_failure.h"
#include "tests/support/byte_files.h"
#include "tests/support/same_bytes.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

using testing::readFile;
using testing::TempFolder;

struct Entry {
    std::int16_t minutes;
    std::int16_t seconds;
    std::int16_t centis;
    std::string text;
};

// The three length fields as text, in the same form the settings carry them, so the cases can use
// values such as "2.5" or "1e20".
struct Interval {
    std::string hours;
    std::string minutes;
    std::string seconds;
};

// readSegmentLength works in hundredths, so {"0", "2", "0"} becomes a fixed length of 12000.
CutPlan planOf(const Interval& interval) {
    return CutPlan::fixedLength(
        readSegmentLength(interval.hours, interval.minutes, interval.seconds).hundredths);
}

// Writes `entries` (already in time order) with prefix "p" and returns the content of
// p1.lrc, p2.lrc, ... for as many files as exist.
std::vector<std::string> split(const std::vector<Entry>& entries, const CutPlan& plan) {
    TempFolder folder;
    auto table = std::make_unique<EntryTable>();
    // Slot 0 is left unused: entry k goes to slot k + 1 and count holds the number of entries.
    for (std::size_t k = 0; k < entries.size(); ++k) {
        table->minutes[k + 1] = entries[k].minutes;
        table->seconds[k + 1] = entries[k].seconds;
        table->centis[k + 1] = entries[k].centis;
        table->texts[k + 1] = entries[k].text;
    }
    table->count = entries.size();
    // in.lrc is only listed as an input to protect and is never created. GBK output is written
    // without a mark, so the expected files hold just the tag lines.
    const SegmentTarget target{folder.folderText(), "p", TextEncoding::Gbk, {folder / "in.lrc"}};
    std::vector<WrittenPiece> written;
    writeSegments(*table, plan, target, written);

    std::vector<std::string> files;
    // An empty file still exists, so it is collected as "". The loop stops at the first missing
    // number, which is the first number past the pieces written.
    for (int n = 1; std::filesystem::exists(folder / ("p" + std::to_string(n) + ".lrc")); ++n) {
        files.push_back(readFile(folder / ("p" + std::to_string(n) + ".lrc")));
    }
    // Every file found must match a WrittenPiece numbered from 1 and carrying that file's path, in
    // order.
    EXPECT_EQ(written.size(), files.size());
    for (std::size_t k = 0; k < written.size(); ++k) {
        EXPECT_EQ(written[k].number, static_cast<std::int32_t>(k + 1));
        EXPECT_EQ(written[k].path, folder / ("p" + std::to_string(k + 1) + ".lrc"));
    }
    return files;
}

std::vector<std::string> split(const std::vector<Entry>& entries, const Interval& interval) {
    return split(entries, planOf(interval));
}

// In the first case the pieces start every 2 minutes. c at 2:00.50 lies within the limit's own
// second and stays in piece 1 unshifted, while d at 2:01 moves to piece 2 as 0:01. Nothing falls
// in 4:00 to 6:00, so p3 is empty, and e at 7:30 is written as 7:30 − 6:00 = 1:30 in piece 4.
TEST(SegmentWriter, CutsAtTheRunningLimit) {
    struct Case {
        const char* name;
        Interval interval;
        std::vector<Entry> entries;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"two minutes; an entry at the limit's second stays; an empty file for a skipped "
         "segment",
         {"0", "2", "0"},
         {{0, 10, 0, "a"}, {1, 59, 40, "b"}, {2, 0, 50, "c"}, {2, 1, 0, "d"}, {7, 30, 0, "e"}},
         {"[00:10.00]a\r\n[01:59.40]b\r\n[02:00.50]c\r\n", "[00:01.00]d\r\n", "",
          "[01:30.00]e\r\n"}},
        {"two and a half minutes: 60 seconds of the limit are not folded",
         {"0", "2", "30"},
         {{2, 40, 7, "a"}, {3, 10, 0, "b"}, {4, 59, 0, "c"}, {5, 0, 0, "d"}},
         {"", "[00:10.07]a\r\n[00:40.00]b\r\n[02:29.00]c\r\n", "[00:00.00]d\r\n"}},
        {"two minutes 45: relative seconds of 65 are carried",
         {"0", "2", "45"},
         {{0, 30, 0, "a"},
          {2, 45, 0, "b"},
          {2, 50, 0, "c"},
          {3, 50, 0, "d"},
          {4, 0, 0, "e"},
          {5, 30, 0, "f"},
          {5, 31, 0, "g"}},
         {"[00:30.00]a\r\n[02:45.00]b\r\n",
          "[00:05.00]c\r\n[01:05.00]d\r\n[01:15.00]e\r\n[02:45.00]f\r\n", "[00:01.00]g\r\n"}},
        {"seconds of 60 or more are carried once",
         {"0", "2", "0"},
         {{0, 75, 0, "a"}},
         {"[01:15.00]a\r\n"}},
        {"2 min 90 s is a length of 3 min 30 s",
         {"0", "2", "90"},
         {{3, 0, 0, "a"}, {3, 40, 0, "b"}},
         {"[03:00.00]a\r\n", "[00:10.00]b\r\n"}},
        {"2.5 minutes are a length of 2 min 30 s",
         {"0", "2.5", "0"},
         {{1, 0, 0, "a"}, {2, 40, 0, "b"}, {3, 10, 0, "c"}},
         {"[01:00.00]a\r\n", "[00:10.00]b\r\n[00:40.00]c\r\n"}},
        {"hours fold into minutes and long minutes print in full",
         {"3", "0", "0"},
         {{123, 4, 0, "a"}},
         {"[123:04.00]a\r\n"}},
        {"no entries", {"0", "30", "0"}, {}, {""}},
        {"hundredths pad to two digits",
         {"0", "30", "0"},
         {{0, 1, 5, "a"}, {0, 2, 0, "b"}, {0, 3, 99, "c"}},
         {"[00:01.05]a\r\n[00:02.00]b\r\n[00:03.99]c\r\n"}},
    };
    // In the third case piece 2 ends at 2 × 2:45 = 5:30, so f at 5:30.00 stays there as 5:30 −
    // 2:45 = 2:45, and g at 5:31 opens piece 3 as 0:01.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split(c.entries, c.interval), c.files);
    }
}

// Lengths with hundredths, and lengths so large that no tag reaches them, keep every
// limit exact: nothing drifts however many pieces there are.
TEST(SegmentWriter, CutsAtExactHundredths) {
    struct Case {
        const char* name;
        Interval interval;
        std::vector<Entry> entries;
        std::vector<std::string> files;
    };
    // With a length of 2:00.01 (12001 hundredths), b at 2:30 is 15000 − 12001 = 2999 past piece
    // 2's start, which is written 0:29.99. A length of 2.01 minutes is 12060, which gives 0:29.40.
    const std::vector<Entry> ab = {{0, 30, 0, "a"}, {2, 30, 0, "b"}};
    // 32767:59.99 is the largest tag an int16 minute field allows; the huge lengths below put even
    // that before the first limit, so one file holds every entry unshifted.
    const std::vector<Entry> everyTag = {{0, 30, 0, "a"}, {5, 0, 0, "e"}, {32767, 59, 99, "z"}};
    const std::vector<std::string> asTheyAre = {"[00:30.00]a\r\n[05:00.00]e\r\n[32767:59.99]z\r\n"};
    // With 12010 per piece, piece 10 starts at 9 × 12010 = 108090 and ends at 120100. d at
    // 20:01.50, which is 120150, falls in the limit's second and stays there: 120150 − 108090 =
    // 12060 gives 2:00.60, and files 1 to 9 stay empty.
    std::vector<std::string> tenFiles(9, "");
    tenFiles.push_back("[02:00.60]d\r\n");
    const Case cases[] = {
        {"-M 2 -S 0.01", {"0", "2", "0.01"}, ab, {"[00:30.00]a\r\n", "[00:29.99]b\r\n"}},
        {"-M 2.01", {"0", "2.01", "0"}, ab, {"[00:30.00]a\r\n", "[00:29.40]b\r\n"}},
        {"-M 2 -S 0.1 does not drift by file 10", {"0", "2", "0.1"}, {{20, 1, 50, "d"}}, tenFiles},
        {"-H 1e15", {"1e15", "30", "0"}, everyTag, asTheyAre},
        {"-S 1e20", {"0", "30", "1e20"}, everyTag, asTheyAre},
        {"-M 1e17", {"0", "1e17", "0"}, everyTag, asTheyAre},
        {"-S 1e16", {"0", "30", "1e16"}, everyTag, asTheyAre},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split(c.entries, c.interval), c.files);
    }
}

// Cut times are in hundredths. 178170 is 29:41.70, so b at 29:41.69 stays in piece 1 while c,
// exactly at the cut, opens piece 2 at 0:00.00. Unlike a fixed length, an entry within the cut's
// second is not kept back. e at 61:00 is 366000 − 361310 = 4690, written 0:46.90.
TEST(SegmentWriter, CutsAtAListOfTimes) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> cuts;
        std::vector<Entry> entries;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"a piece holds its cut's start, not its end",
         {178170, 361310},
         {{0, 5, 0, "a"}, {29, 41, 69, "b"}, {29, 41, 70, "c"}, {60, 13, 10, "d"}, {61, 0, 0, "e"}},
         {"[00:05.00]a\r\n[29:41.69]b\r\n", "[00:00.00]c\r\n", "[00:00.00]d\r\n[00:46.90]e\r\n"}},
        {"every piece is written, the empty ones too",
         {1000, 2000, 3000},
         {{0, 5, 0, "a"}},
         {"[00:05.00]a\r\n", "", "", ""}},
        {"entries past the last cut go in the last piece",
         {1000},
         {{90, 0, 0, "z"}},
         {"", "[89:50.00]z\r\n"}},
        {"no entries still give every piece", {6000}, {}, {"", ""}},
        {"seconds of 60 or more put the table out of time order",
         {180000},
         {{29, 75, 0, "late"}, {30, 5, 0, "early"}},
         {"", "[00:15.00]late\r\n[00:05.00]early\r\n"}},
        {"an entry before its piece's start is written at the start",
         {6000},
         {{1, 0, 0, "a"}, {0, 59, 0, "b"}},
         {"", "[00:00.00]a\r\n[00:00.00]b\r\n"}},
    };
    // In the case with seconds of 60 or more, 29:75 is 181500, past the cut at 180000, so it is
    // written 0:15 ahead of 30:05 written as 0:05. The table order is kept, not re-sorted. In the
    // last case, b at 0:59 follows a into piece 2 and is written at 0:00.00, not sent back to
    // piece 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split(c.entries, CutPlan::atTimes(c.cuts)), c.files);
    }
}

// Cuts at k times a length give the length's own files, for entries that lie in no
// second starting at a cut and whose seconds are below 60.
TEST(SegmentWriter, CutsAtMultiplesOfALengthMatchTheLength) {
    std::vector<Entry> entries;
    // A fixed linear congruential step gives the same 3000 pseudo-random times on every run, each
    // below 1,800,000 hundredths, which is 5 hours.
    std::uint32_t seed = 7;
    for (int k = 0; k < 3000; ++k) {
        seed = seed * 1103515245u + 12345u;
        const auto time = static_cast<std::int64_t>(seed % 1'800'000u);  // within 5 hours
        // Not in the second that starts at a cut: 0:00.00..0:00.99 after a 30-minute mark.
        if (time % 180000 < 100)
            continue;
        // time % 6000 / 100 is below 60, so every entry's seconds stay under 60, as the comparison
        // with cut times needs.
        entries.push_back({static_cast<std::int16_t>(time / 6000),
                           static_cast<std::int16_t>(time % 6000 / 100),
                           static_cast<std::int16_t>(time % 100), "t" + std::to_string(k)});
    }
    // split expects time order, so the entries are sorted by minutes, seconds and hundredths
    // before both runs.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.minutes, a.seconds, a.centis) < std::tie(b.minutes, b.seconds, b.centis);
    });
    const std::vector<std::string> byLength = split(entries, Interval{"0", "30", "0"});
    // Twelve cuts at every 30 minutes up to 6 hours make 13 pieces. The entries end before 5
    // hours, so the fixed length writes 10 files, and pieces 11 to 13 must be empty.
    std::vector<std::int64_t> cuts;
    for (std::int64_t k = 1; k <= 12; ++k)
        cuts.push_back(k * 180000);
    const std::vector<std::string> byTimes = split(entries, CutPlan::atTimes(cuts));
    ASSERT_EQ(byLength.size(), 10u);
    ASSERT_EQ(byTimes.size(), 13u);
    for (std::size_t k = 0; k < byTimes.size(); ++k) {
        SCOPED_TRACE("file " + std::to_string(k + 1));
        EXPECT_EQ(byTimes[k], k < byLength.size() ? byLength[k] : "");
    }
}

TEST(SegmentWriter, NamesFilesFolderPrefixNumber) {
    const SegmentTarget target{"/out/", "song", TextEncoding::Gbk};
    // outputPath joins folder text, prefix, number and ".lrc" with no separator added, so a folder
    // without its trailing slash runs into the prefix.
    EXPECT_EQ(outputPath(target, 3), std::filesystem::path("/out/song3.lrc"));
    const SegmentTarget noSeparator{"/out", "song", TextEncoding::Gbk};
    EXPECT_EQ(outputPath(noSeparator, 12), std::filesystem::path("/outsong12.lrc"));
}

TEST(SegmentWriter, FailsPastFileNumber32767AfterWritingTheFilesBefore) {
    TempFolder folder;
    auto table = std::make_unique<EntryTable>();
    table->minutes[1] = 30;
    table->texts[1] = "x";
    table->count = 1;
    // As if 32764 files were already written.
    const SegmentTarget target{folder.folderText(), "p", TextEncoding::Gbk,
                               {folder / "in.lrc"}, {},  32765};
    std::vector<WrittenPiece> written;
    try {
        writeSegments(*table, CutPlan::fixedLength(12000), target, written);
        ADD_FAILURE() << "no failure";
    } catch (const JobFailure& failure) {
        EXPECT_EQ(failure.facts().kind, FailureKind::TooManyFiles);
        EXPECT_EQ(failure.facts().path, folder.folderText() + "p32768.lrc");
    }
    // The three files before the failure stay on disk and in written, and no file is created under
    // the number -32768.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written.back().number, 32767);
    EXPECT_TRUE(std::filesystem::exists(folder / "p32765.lrc"));
    EXPECT_TRUE(std::filesystem::exists(folder / "p32767.lrc"));
    EXPECT_FALSE(std::filesystem::exists(folder / "p-32768.lrc"));
}

TEST(SegmentWriter, StartsEveryUtf8FileWithTheByteOrderMark) {
    TempFolder folder;
    auto table = std::make_unique<EntryTable>();
    table->minutes[1] = 3;
    table->texts[1] = "\xE4\xBD\xA0";
    table->count = 1;
    const SegmentTarget target{folder.folderText(), "p", TextEncoding::Utf8, {folder / "in.lrc"}};
    std::vector<WrittenPiece> written;
    writeSegments(*table, CutPlan::fixedLength(12000), target, written);
    // The 3:00 entry lands in piece 2 at 1:00. Piece 1 has no entries but still gets the UTF-8
    // mark as its only content.
    EXPECT_EQ(readFile(folder / "p1.lrc"), "\xEF\xBB\xBF");
    EXPECT_EQ(readFile(folder / "p2.lrc"), "\xEF\xBB\xBF[01:00.00]\xE4\xBD\xA0\r\n");
}

TEST(SegmentWriter, WritesUtf16FilesInTheInputsFormWithItsMark) {
    // A text longer than the slices it is converted in, with three-byte characters
    // and a four-byte one across every place a slice could end.
    std::string text;
    std::string little;
    for (int i = 0; i < 9000; ++i) {
        text += "\xE4\xBD\xA0\xF0\x9F\x8E\xB5";  // U+4F60 U+1F3B5
        little += "\x60\x4F\x3C\xD8\xB5\xDF";
    }
    // Widens ASCII text to UTF-16 code units, putting the zero byte second for little endian and
    // first for big endian.
    const auto ascii = [](std::string_view bytes, bool littleEndian) {
        std::string units;
        for (const char c : bytes) {
            units.push_back(littleEndian ? c : '\0');
            units.push_back(littleEndian ? '\0' : c);
        }
        return units;
    };
    // The big-endian form is the little-endian bytes with each two-byte unit swapped.
    std::string big = little;
    for (std::size_t i = 0; i + 1 < big.size(); i += 2)
        std::swap(big[i], big[i + 1]);
    for (const auto& [encoding, mark, units] :
         {std::tuple{TextEncoding::Utf16Le, std::string("\xFF\xFE"), little},
          std::tuple{TextEncoding::Utf16Be, std::string("\xFE\xFF"), big}}) {
        const bool littleEndian = encoding == TextEncoding::Utf16Le;
        SCOPED_TRACE(littleEndian ? "little endian" : "big endian");
        TempFolder folder;
        auto table = std::make_unique<EntryTable>();
        table->minutes[1] = 3;
        table->texts[1] = text;
        table->count = 1;
        const SegmentTarget target{folder.folderText(), "p", encoding, {folder / "in.lrc"}};
        std::vector<WrittenPiece> written;
        writeSegments(*table, CutPlan::fixedLength(12000), target, written);
        // An empty file holds only the mark.
        EXPECT_EQ(readFile(folder / "p1.lrc"), mark);
        // sameBytes compares the roughly 54000-byte file with the expected mark, tag, converted
        // text and line end.
        EXPECT_TRUE(testing::sameBytes(
            readFile(folder / "p2.lrc"),
            mark + ascii("[01:00.00]", littleEndian) + units + ascii("\r\n", littleEndian)));
    }
}

TEST(SegmentWriter, NeverWritesOverAnInputNorAScratchFile) {
    struct Case {
        const char* name;
        bool scratch;  // else an input
        FailureKind kind;
    };
    for (const Case& c : {Case{"an input", false, FailureKind::OutputIsInput},
                          Case{"a scratch file", true, FailureKind::OutputIsScratch}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        testing::writeFile(folder / "kept", "[00:01.00]keep me\r\n");
        // The output name reaches the file through a symbolic link.
        std::filesystem::create_symlink(folder / "kept", folder / "p1.lrc");
        auto table = std::make_unique<EntryTable>();
        SegmentTarget target{folder.folderText() + "./", "p", TextEncoding::Gbk};
        (c.scratch ? target.scratch : target.inputs).push_back(folder / "kept");
        std::vector<WrittenPiece> written;
        try {
            // The table is empty, yet the call must still fail, because piece 1 would be created
            // even with no entries.
            writeSegments(*table, CutPlan::fixedLength(12000), target, written);
            ADD_FAILURE() << "no failure";
        } catch (const JobFailure& failure) {
            EXPECT_EQ(failure.facts().kind, c.kind);
        }
        // The linked file keeps its content and written stays empty: the check comes before p1.lrc
        // is opened.
        EXPECT_EQ(readFile(folder / "kept"), "[00:01.00]keep me\r\n");
        EXPECT_TRUE(written.empty());
    }
}

}  // namespace
}  // namespace tesmoro
