#include "engine/segment_writer.h"

#include <gtest/gtest.h>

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

struct Interval {
    std::string hours;
    std::string minutes;
    std::string seconds;
};

// Writes `entries` (already in time order) with prefix "p" and returns the content of
// p1.lrc, p2.lrc, ... for as many files as exist.
std::vector<std::string> split(const std::vector<Entry>& entries, const Interval& interval) {
    TempFolder folder;
    auto table = std::make_unique<EntryTable>();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        table->minutes[k + 1] = entries[k].minutes;
        table->seconds[k + 1] = entries[k].seconds;
        table->centis[k + 1] = entries[k].centis;
        table->texts[k + 1] = entries[k].text;
    }
    table->count = entries.size();
    std::int16_t segmentNumber = 1;
    const SegmentTarget target{folder.folderText(), "p", TextEncoding::Gbk, folder / "in.lrc"};
    writeSegments(*table, segmentLength(interval.hours, interval.minutes, interval.seconds), target,
                  segmentNumber);

    std::vector<std::string> files;
    for (int n = 1; std::filesystem::exists(folder / ("p" + std::to_string(n) + ".lrc")); ++n) {
        files.push_back(readFile(folder / ("p" + std::to_string(n) + ".lrc")));
    }
    EXPECT_EQ(static_cast<std::size_t>(segmentNumber), files.size());
    return files;
}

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split(c.entries, c.interval), c.files);
    }
}

TEST(SegmentLength, CutsTheTotalIntoWholeMinutesAndSecondsBelowSixty) {
    struct Case {
        const char* name;
        Interval interval;
        double minutes;
        double seconds;
    };
    const Case cases[] = {
        {"whole minutes and seconds stay as typed", {"0", "2", "30"}, 2, 30},
        {"hours fold into minutes", {"1", "2", "59"}, 62, 59},
        {"fractional minutes", {"0", "2.5", "0"}, 2, 30},
        {"90 seconds carry a minute", {"0", "2", "90"}, 3, 30},
        {"60 seconds carry a minute", {"0", "2", "60"}, 3, 0},
        {"fractional hours", {"0.05", "0", "0"}, 3, 0},
        {"rounded to the nearest hundredth, half up", {"0", "2", "0.125"}, 2, 0.13},
        {"just below a whole minute rounds up to it", {"0", "2", "59.999"}, 3, 0},
        {"tiny hours keep their hundredths", {"0.0001", "0", "0"}, 0, 0.36},
        // Beyond 10^12 seconds the parts stay as read.
        {"huge hours", {"1e9", "0", "0"}, 6e10, 0},
        {"huge seconds", {"0", "2", "1e12"}, 2, 1e12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SegmentLength length =
            segmentLength(c.interval.hours, c.interval.minutes, c.interval.seconds);
        EXPECT_EQ(length.minutes, c.minutes);
        EXPECT_DOUBLE_EQ(length.seconds, c.seconds);
    }
}

TEST(SegmentWriter, NamesFilesFolderPrefixNumber) {
    const SegmentTarget target{"/out/", "song", TextEncoding::Gbk, {}};
    EXPECT_EQ(outputPath(target, 3), std::filesystem::path("/out/song3.lrc"));
    const SegmentTarget noSeparator{"/out", "song", TextEncoding::Gbk, {}};
    EXPECT_EQ(outputPath(noSeparator, 12), std::filesystem::path("/outsong12.lrc"));
}

TEST(SegmentWriter, FailsPastFileNumber32767AfterWritingTheFilesBefore) {
    TempFolder folder;
    auto table = std::make_unique<EntryTable>();
    table->minutes[1] = 30;
    table->texts[1] = "x";
    table->count = 1;
    std::int16_t segmentNumber = 32765;  // as if 32764 files were already written
    const SegmentTarget target{folder.folderText(), "p", TextEncoding::Gbk, folder / "in.lrc"};
    try {
        writeSegments(*table, segmentLength("0", "2", "0"), target, segmentNumber);
        ADD_FAILURE() << "no failure";
    } catch (const JobFailure& failure) {
        EXPECT_EQ(failure.facts().kind, FailureKind::TooManyFiles);
        EXPECT_EQ(failure.facts().path, folder.folderText() + "p32768.lrc");
    }
    EXPECT_EQ(segmentNumber, 32767);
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
    std::int16_t segmentNumber = 1;
    const SegmentTarget target{folder.folderText(), "p", TextEncoding::Utf8, folder / "in.lrc"};
    writeSegments(*table, segmentLength("0", "2", "0"), target, segmentNumber);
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
    const auto ascii = [](std::string_view bytes, bool littleEndian) {
        std::string units;
        for (const char c : bytes) {
            units.push_back(littleEndian ? c : '\0');
            units.push_back(littleEndian ? '\0' : c);
        }
        return units;
    };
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
        std::int16_t segmentNumber = 1;
        const SegmentTarget target{folder.folderText(), "p", encoding, folder / "in.lrc"};
        writeSegments(*table, segmentLength("0", "2", "0"), target, segmentNumber);
        // An empty file holds only the mark.
        EXPECT_EQ(readFile(folder / "p1.lrc"), mark);
        EXPECT_TRUE(testing::sameBytes(
            readFile(folder / "p2.lrc"),
            mark + ascii("[01:00.00]", littleEndian) + units + ascii("\r\n", littleEndian)));
    }
}

TEST(SegmentWriter, NeverWritesOverTheInputFile) {
    TempFolder folder;
    testing::writeFile(folder / "p1.lrc", "[00:01.00]keep me\r\n");
    auto table = std::make_unique<EntryTable>();
    table->count = 0;
    std::int16_t segmentNumber = 1;
    // The input is reached through another spelling of its path.
    const SegmentTarget target{folder.folderText() + "./", "p", TextEncoding::Gbk,
                               folder / "p1.lrc"};
    EXPECT_THROW(writeSegments(*table, segmentLength("0", "2", "0"), target, segmentNumber),
                 JobFailure);
    EXPECT_EQ(readFile(folder / "p1.lrc"), "[00:01.00]keep me\r\n");
}

}  // namespace
}  // namespace tesmoro
