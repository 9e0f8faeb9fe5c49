// Writes the ordered entries into the numbered output files, every tag made
// relative to the start of its file's segment.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/entry_table.h"
#include "engine/text_conventions.h"

namespace tesmoro {

/// Length of one segment as a (minutes, seconds) pair; hours are folded into minutes.
struct SegmentLength {
    double minutes = 0;
    double seconds = 0;
};

/// The segment length of three interval texts read with lenientNumber().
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
