// Writes the ordered entries into the numbered output files, every tag made
// relative to the start of its file's segment.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/characters.h"
#include "engine/entry_table.h"

namespace tesmoro {

/// Length of one segment as a (minutes, seconds) pair; hours are folded into minutes.
struct SegmentLength {
    double minutes = 0;
    double seconds = 0;
};

/// The length in seconds of three interval texts, (hours * 60 + minutes) * 60 + seconds,
/// each read with lenientNumber(); infinite when it leaves the range of a double.
double segmentSeconds(std::string_view hours, std::string_view minutes, std::string_view seconds);

/// Whole hundredths in `totalSeconds`, rounded half up: floor(totalSeconds * 100 + 0.5).
double segmentHundredths(double totalSeconds);

/// The segment length of three interval texts: their total in seconds, rounded to
/// hundredths and cut into whole minutes and seconds below 60, so the limits stay in step
/// with the recording ("2.5" minutes give 2 min 30 s, 2 min 90 s give 3 min 30 s, and
/// whole minutes with seconds 0 to 59 come out as typed). A total outside 0 to 10^12
/// seconds keeps hours * 60 + minutes and the seconds as read.
SegmentLength segmentLength(std::string_view hours, std::string_view minutes,
                            std::string_view seconds);

struct SegmentTarget {
    std::string folder;  // used as typed; no separator is added
    std::string prefix;
    // The input's encoding: UTF-8 and UTF-16 outputs start with the input's mark, and
    // UTF-16 outputs are written in that form.
    TextEncoding encoding = TextEncoding::Gbk;
    std::filesystem::path inputFile;  // never written over
};

/// Output file of number `n`: folder + prefix + n + ".lrc".
std::filesystem::path outputPath(const SegmentTarget& target, std::int16_t n);

/// Text of one output line: "[" mm ":" ss "." xx "]" text, without the line end.
std::string outputLine(double minutes, double seconds, double centis, std::string_view text);

/// Writes rows 1..count of `table` (in time order) into outputPath(segmentNumber),
/// raising `segmentNumber` for each further file; a segment without entries gets an
/// empty file. Throws JobFailure when a file cannot be created or written, when a file
/// would be the input file, and when the file number would pass 32767.
void writeSegments(const EntryTable& table, SegmentLength length, const SegmentTarget& target,
                   std::int16_t& segmentNumber);

}  // namespace tesmoro
