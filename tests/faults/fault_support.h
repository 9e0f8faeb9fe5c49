// The lyrics most fault tests split, what a split of them leaves, and the names of the
// shared program fixture as the fault tests use them.
#pragma once

#include <string_view>

#include "tests/support/byte_files.h"
#include "tests/support/file_locks.h"
#include "tests/support/program_folder.h"
#include "tests/support/same_bytes.h"
#include "tests/support/sanitized.h"
#include "tests/support/socket_file.h"

namespace tesmoro::faults {

using tesmoro::testing::copyProgram;
using tesmoro::testing::entryNames;
using tesmoro::testing::expectJobCompleted;
using tesmoro::testing::expectJobFailed;
using tesmoro::testing::finishProgram;
using tesmoro::testing::finishProgramWithin;
using tesmoro::testing::kBothScratchFiles;
using tesmoro::testing::kCouldNotSwitchUser;
using tesmoro::testing::kDeadline;
using tesmoro::testing::kNobody;
using tesmoro::testing::kNoNames;
using tesmoro::testing::kProgramName;
using tesmoro::testing::Launch;
using tesmoro::testing::makeSocket;
using tesmoro::testing::ProcessResult;
using tesmoro::testing::ProgramFolder;
using tesmoro::testing::readFile;
using tesmoro::testing::runProgram;
using tesmoro::testing::sameBytes;
using tesmoro::testing::someoneWaitsFor;
using tesmoro::testing::StartGate;
using tesmoro::testing::startProgram;
using tesmoro::testing::TempFolder;
using tesmoro::testing::writeFile;

// Four entries over three segments of two minutes (-M 2) after a title line, in GBK.
inline constexpr std::string_view kLyrics =
    "[ti:Faults]\r\n"
    "[00:01.00]one\r\n"
    "[01:30.50]\xC4\xE3\xBA\xC3\r\n"
    "[02:10.00]three\r\n"
    "[04:30.25]four\r\n";
/// The first output file of kLyrics, complete.
inline constexpr std::string_view kLyricsFirstFile =
    "[00:01.00]one\r\n"
    "[01:30.50]\xC4\xE3\xBA\xC3\r\n";
/// lrccon.tmp once every line of kLyrics has been read: four lines per entry.
inline constexpr std::string_view kLyricsRecords =
    "00\r\n01\r\n00\r\none\r\n"
    "01\r\n30\r\n50\r\n\xC4\xE3\xBA\xC3\r\n"
    "02\r\n10\r\n00\r\nthree\r\n"
    "04\r\n30\r\n25\r\nfour\r\n";

}  // namespace tesmoro::faults
