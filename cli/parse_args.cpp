#include "cli/parse_args.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace tesmoro::cli {

namespace {

struct KnownOption {
    char shortName;
    std::string_view longName;
    std::string SplitSettings::*field;
    bool CommandLine::*given;  // nullptr for options that are never derived
};

constexpr std::array<KnownOption, 5> kOptions{{
    {'o', "output", &SplitSettings::outputFolder, &CommandLine::outputFolderGiven},
    {'p', "prefix", &SplitSettings::namePrefix, &CommandLine::namePrefixGiven},
    {'H', "hours", &SplitSettings::hours, nullptr},
    {'M', "minutes", &SplitSettings::minutes, nullptr},
    {'S', "seconds", &SplitSettings::seconds, nullptr},
}};

const KnownOption* findShort(char name) {
    for (const auto& option : kOptions) {
        if (option.shortName == name) {
            return &option;
        }
    }
    return nullptr;
}

const KnownOption* findLong(std::string_view name) {
    for (const auto& option : kOptions) {
        if (option.longName == name) {
            return &option;
        }
    }
    return nullptr;
}

ParsedArgs invalid(std::string error) {
    ParsedArgs result;
    result.request = Request::Invalid;
    result.error = std::move(error);
    return result;
}

}  // namespace

ParsedArgs parseArgs(const std::vector<std::string>& args) {
    ParsedArgs result;
    std::vector<std::string> operands;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // "-" conventionally names a file, and after "--" nothing is an option, so an
        // INPUT such as "-song.lrc" can still be given.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "--help") {
            result.request = Request::ShowHelp;
            return result;
        }
        if (word == "--version") {
            result.request = Request::ShowVersion;
            return result;
        }

        const KnownOption* option = nullptr;
        std::optional<std::string> attached;  // a value written in the same word
        std::string shownName;
        if (word[1] == '-') {
            const std::string_view body = std::string_view(word).substr(2);
            const std::size_t equals = body.find('=');
            const std::string_view name = body.substr(0, equals);
            shownName = "--" + std::string(name);
            // "--help=x" asks for nothing that --help gives: the value is a mistake.
            if (equals != std::string_view::npos && (name == "help" || name == "version")) {
                return invalid("option '" + shownName + "' takes no value");
            }
            option = findLong(name);
            if (equals != std::string_view::npos) {
                attached = std::string(body.substr(equals + 1));
            }
        } else {
            shownName = word.substr(0, 2);
            option = findShort(word[1]);
            if (word.size() > 2) {
                attached = word.substr(2);
            }
        }
        if (option == nullptr) {
            return invalid("unknown option '" + shownName + "'");
        }

        std::string value;
        if (attached) {
            value = *attached;
        } else if (i + 1 < args.size()) {
            // Taken as it is, even "-1": the job's checks decide what a value means.
            value = args[++i];
        } else {
            return invalid("option '" + shownName + "' needs a value");
        }
        result.commandLine.settings.*(option->field) = value;
        if (option->given != nullptr) {
            result.commandLine.*(option->given) = true;
        }
    }

    if (operands.empty()) {
        return invalid("no input file given");
    }
    if (operands.size() > 1) {
        return invalid("only one input file can be split at a time, got '" + operands[0] +
                       "' and '" + operands[1] + "'");
    }
    result.commandLine.settings.inputPath = operands.front();
    result.request = Request::Split;
    return result;
}

std::string_view usageLine() {
    return "Usage: tesmoro-split [-o FOLDER] [-p PREFIX] [-H HOURS] [-M MINUTES] [-S SECONDS] "
           "INPUT";
}

std::string helpText() {
    return std::string(usageLine()) +
           "\n"
           "\n"
           "Cuts the LRC file INPUT into numbered LRC files that each cover the same length\n"
           "of playing time, every tag counted from the start of its own file. The files are\n"
           "named FOLDER + PREFIX + number + \".lrc\": song1.lrc, song2.lrc, ...\n"
           "\n"
           "Options:\n"
           "  -o, --output FOLDER    start of every output path, used as given; an existing\n"
           "                         folder gets a '/' at its end when it has none;\n"
           "                         default: the folder of INPUT\n"
           "  -p, --prefix PREFIX    start of every output file name; default: the name of\n"
           "                         INPUT without its extension\n"
           "  -H, --hours HOURS      segment length, hours part (default 0)\n"
           "  -M, --minutes MINUTES  segment length, minutes part (default 30)\n"
           "  -S, --seconds SECONDS  segment length, seconds part (default 0)\n"
           "      --help             show this help and exit\n"
           "      --version          show the version and exit\n"
           "  --                     end of the options, for an INPUT that starts with '-'\n"
           "\n"
           "A length is read from the number it starts with (\"abc\" reads as 0); without\n"
           "hours it must be at least 2 minutes, seconds not counted. The three parts are\n"
           "added up and rounded to hundredths of a second: -M 2.5 is 2 min 30 s, and\n"
           "-M 2 -S 90 is 3 min 30 s.\n"
           "\n"
           "INPUT is GBK text, UTF-8 with a byte-order mark, or UTF-16 with its mark (FF FE\n"
           "or FE FF); the outputs keep its encoding and mark. Tags such as [mm:ss.xx] are\n"
           "read, and [mm:ss.xxx] keeps its first two fraction digits.\n"
           "\n"
           "When the split fails, a second line on standard error says what failed and\n"
           "where, such as \"cannot create '/music/out/song1.lrc': No such file or\n"
           "directory\".\n"
           "\n"
           "Exit status: 0 done, 1 the split failed, 2 a setting was refused,\n"
           "64 a bad command line.\n";
}

}  // namespace tesmoro::cli
