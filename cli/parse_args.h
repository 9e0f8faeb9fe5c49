// Reads the command line of tesmoro-split into the texts of one split. Only the shape
// of the line is checked here; the values are left to the split job's own checks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/split_job.h"

namespace tesmoro::cli {

struct CommandLine {
    SplitSettings settings;          // the texts as given; defaults where an option is absent
    bool outputFolderGiven = false;  // -o seen: the folder is not derived from INPUT
    bool namePrefixGiven = false;    // -p seen: the prefix is not derived from INPUT
};

enum class Request {
    Split,        // run the split described by `commandLine`
    ShowHelp,     // --help
    ShowVersion,  // --version
    Invalid,      // a bad command line; `error` says why
};

struct ParsedArgs {
    Request request = Request::Invalid;
    CommandLine commandLine;
    std::string error;  // one line without the program name, for Request::Invalid
};

/// Reads `args` (without the program name). Options and INPUT may come in any order;
/// an option's value is the rest of its word ("-M45") or the next word, taken as it is
/// even when it starts with '-' ("-H -1"). "--" ends the options, and a lone "-" is an
/// ordinary word. The first --help or --version wins over whatever follows it.
/// Invalid for an unknown option, a missing value, a value given to --help or
/// --version ("--help=x"), and no INPUT or more than one.
ParsedArgs parseArgs(const std::vector<std::string>& args);

/// The one-line synopsis, starting with "Usage: ".
std::string_view usageLine();

/// What --help prints: the synopsis, the options with their defaults, the exit codes.
std::string helpText();

}  // namespace tesmoro::cli
