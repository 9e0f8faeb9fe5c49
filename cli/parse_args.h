// Reads the command line of tesmoro-split into the texts of its splits. Only the shape
// of the line and the option values that need no file are checked here; the length
// texts are left to the split job's own checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/split_job.h"

namespace tesmoro::cli {

struct CommandLine {
    SplitSettings settings;               // the texts as given; inputPath is the first INPUT
    std::vector<std::string> inputs;      // every INPUT, in order
    bool outputFolderGiven = false;       // -o seen: the folder is not derived from INPUT
    bool namePrefixGiven = false;         // -p seen: the prefix is not derived from INPUT
    bool lengthGiven = false;             // -H, -M or -S seen
    std::vector<std::int64_t> cutTimes;   // --at, in hundredths
    std::string cutTimesText;             // --at, as given
    std::string cueSheet;                 // --cue FILE, read by the job (checked first)
    std::vector<std::string> audioParts;  // every --piece FILE, in order
    std::string chaptersFile;             // --chapters FILE
    std::string audioInput;               // --audio FILE: the recording, cut too
    bool verbose = false;                 // -v: list every piece written
    PlayerChoices player;                 // --carry-line, --keep-header, --apply-offset, --encoding
};

enum class Request {
    Split,        // run the splits described by `commandLine`
    ShowHelp,     // --help
    ShowVersion,  // --version
    Invalid,      // a bad command line; `error` says why
};

struct ParsedArgs {
    Request request = Request::Invalid;
    CommandLine commandLine;
    std::string error;  // one line without the program name, for Request::Invalid
};

/// Reads `args` (without the program name). Options and INPUTs may come in any order;
/// an option's value is the rest of its word ("-M45") or the next word, taken as it is
/// even when it starts with '-' ("-H -1"). "--" ends the options, and a lone "-" is an
/// ordinary word. The first --help or --version wins over whatever follows it.
/// Invalid for an unknown option, a missing value, a value given to --help, --version
/// or -v ("--help=x"), no INPUT, -p with several INPUTs, an --at list that does not
/// read, more than one of --at, --cue, --piece and --chapters, a length with any,
/// --audio with --piece or with several INPUTs, and an --encoding it does not know.
ParsedArgs parseArgs(const std::vector<std::string>& args);

/// The one-line synopsis, starting with "Usage: ".
std::string_view usageLine();

/// What --help prints: the synopsis, the options with their defaults, the exit codes.
std::string helpText();

}  // namespace tesmoro::cli
