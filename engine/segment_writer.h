// Writes the ordered entries into the numbered output files, every tag made
// relative to the start of its own piece.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/characters.h"
#include "engine/cut_plan.h"
#include "engine/entry_table.h"
#include "engine/file_set.h"
#include "engine/output_encoding.h"
#include "engine/scratch_record.h"

namespace tesmoro {

/// What the pieces carry besides their entries; the defaults write the entries alone, in
/// the input's own encoding.
struct PieceExtras {
    OutputEncoding encoding = OutputEncoding::Same;
    /// Written at the top of every piece, in this order, before anything else.
    std::vector<HeaderLine> headers = {};
    /// Every piece after the first starts with the last entry written to an earlier
    /// piece, at [00:00.00], unless its own first entry is at [00:00.00]; an empty
    /// piece gets it too.
    bool carryLine = false;
    /// The applied "[offset:]" in milliseconds, which word timings follow; 0 for none.
    std::int64_t offsetMs = 0;
    /// The input as given, named when a text does not convert.
    std::string inputPath = {};
};

struct SegmentTarget {
    std::string folder;  // used as typed; no separator is added
    std::string prefix;
    // The input's encoding: UTF-8 and UTF-16 outputs start with the input's mark, and
    // UTF-16 outputs are written in that form.
    TextEncoding encoding = TextEncoding::Gbk;
    std::vector<std::filesystem::path> inputs = {};   // never written over: the run's inputs
    std::vector<std::filesystem::path> scratch = {};  // never written into: the scratch files
    // Number of the first output file. A run always starts at 1; a test starts near
    // the last number, to reach it without writing 32767 files.
    std::int32_t firstNumber = 1;
    PieceExtras extras = {};
    /// The files the run has written so far: none is replaced, and each piece made is
    /// added. Null when no one keeps them.
    FileSet* written = nullptr;
};

/// One output file as written.
struct WrittenPiece {
    std::int32_t number = 0;
    std::filesystem::path path;
    std::size_t lines = 0;  // every line of the file: headers and a carried line too
};

/// Output file of number `n`: folder + prefix + n + ".lrc".
std::filesystem::path outputPath(const SegmentTarget& target, std::int32_t n);

/// Asked with the share of the entries written; false asks the writer to stop.
using KeepGoing = std::function<bool(double done)>;

/// Writes rows 1..count of `table` (in table order) into the pieces `plan` gives,
/// numbered from target.firstNumber; a piece without entries gets an empty file (its
/// mark, headers and carried line only, when the extras ask for them). The word timings
/// of every text count from the start of its piece, as its tag does. Each
/// finished piece is appended to `written` as it closes, so a failure leaves the list
/// of what was done. Throws JobFailure when a file cannot be created or written, when
/// an output would be one of the inputs, a scratch file or a file the run has already
/// written (each by identity where it exists, by its path otherwise), when the file number
/// would pass 32767. When `keepGoing` says stop (it is asked before each piece and now
/// and then within one), the piece being written is deleted and JobFailure Cancelled is
/// thrown with the number of finished pieces.
void writeSegments(const EntryTable& table, const CutPlan& plan, const SegmentTarget& target,
                   std::vector<WrittenPiece>& written, const KeepGoing& keepGoing = {});

}  // namespace tesmoro
