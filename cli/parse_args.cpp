/*
 * Reads the command-line words into a CommandLine and settles whether to split, show the help or
 * the version, or refuse. Options are looked up in two tables. kOptions gives each option its
 * short and long names and a function that stores its value. kSwitchOptions is built at compile
 * time from kPlayerSwitches, so each player switch becomes a long flag that takes no value.
 * parseArgs walks the words once, handing each value to its option's function, then asks
 * conflictOf about choices that clash only as a whole. usageLine and helpText build their text
 * from the same tables of switches, chapter extensions and encodings.
 */
#include "cli/parse_args.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/failure_text.h"
#include "engine/media_extensions.h"
#include "engine/player_switches.h"

namespace tesmoro::cli {

namespace {

// What an option does with its value; an empty error lets the reading go on.
using Apply = std::string (*)(CommandLine&, std::string);

struct KnownOption {
    char shortName;  // '\0' for options with a long name only
    std::string_view longName;
    // When false, an attached value ("--verbose=x" or "-vx") is an error and the next word is
    // never taken as a value.
    bool takesValue;
    Apply apply;
};

// findShort and findLong return the first match, and in this table each name appears once. An
// option given twice keeps its last value, except --piece, which adds each file in order.
constexpr std::array<KnownOption, 12> kOptions{{
    {'o', "output", true,
     [](CommandLine& c, std::string v) {
         c.settings.outputFolder = std::move(v);
         c.outputFolderGiven = true;
         return std::string();
     }},
    {'p', "prefix", true,
     [](CommandLine& c, std::string v) {
         c.settings.namePrefix = std::move(v);
         c.namePrefixGiven = true;
         return std::string();
     }},
    {'H', "hours", true,
     [](CommandLine& c, std::string v) {
         c.settings.hours = std::move(v);
         c.lengthGiven = true;
         return std::string();
     }},
    {'M', "minutes", true,
     [](CommandLine& c, std::string v) {
         c.settings.minutes = std::move(v);
         c.lengthGiven = true;
         return std::string();
     }},
    {'S', "seconds", true,
     [](CommandLine& c, std::string v) {
         c.settings.seconds = std::move(v);
         c.lengthGiven = true;
         return std::string();
     }},
    {'\0', "at", true,
     [](CommandLine& c, std::string v) {
         // The times are read while parsing, so a bad list stops the parse with the fault's words;
         // the raw text is kept beside the times that were read.
         CutTimeReading reading = readCutTimes(v);
         if (!reading.ok())
             return "--at: " + describeCutTimeFault(reading.fault);
         c.cutTimes = std::move(reading.times);
         c.cutTimesText = std::move(v);
         return std::string();
     }},
    {'\0', "cue", true,
     [](CommandLine& c, std::string v) {
         // An empty name is refused here because conflictOf treats an empty field as an option
         // that was not given.
         if (v.empty())
             return std::string("--cue needs a file name");
         c.cueSheet = std::move(v);
         return std::string();
     }},
    {'\0', "piece", true,
     [](CommandLine& c, std::string v) {
         if (v.empty())
             return std::string("--piece needs a file name");
         // Each --piece adds one file, so the order of the words is the playing order of the
         // pieces.
         c.audioParts.push_back(std::move(v));
         return std::string();
     }},
    {'\0', "chapters", true,
     [](CommandLine& c, std::string v) {
         if (v.empty())
             return std::string("--chapters needs a file name");
         c.chaptersFile = std::move(v);
         return std::string();
     }},
    {'\0', "audio", true,
     [](CommandLine& c, std::string v) {
         if (v.empty())
             return std::string("--audio needs a file name");
         c.audioInput = std::move(v);
         return std::string();
     }},
    {'v', "verbose", false,
     [](CommandLine& c, std::string) {
         c.verbose = true;
         return std::string();
     }},
    {'\0', "encoding", true,
     [](CommandLine& c, std::string v) {
         const std::optional<OutputEncoding> encoding = outputEncodingNamed(v);
         if (!encoding) {
             // An unknown name is refused with the list of valid names: --encoding: unknown
             // encoding 'x' (followed by the choices).
             return "--encoding: unknown encoding '" + v + "' (" + outputEncodingChoices() + ")";
         }
         c.player.encoding = *encoding;
         return std::string();
     }},
}};

// The player switches, one option each, as their table has them.
template <std::size_t I>
std::string setSwitch(CommandLine& c, std::string) {
    // kPlayerSwitches[I].member points to a member of c.player, and this instantiation sets that
    // one to true.
    c.player.*kPlayerSwitches[I].member = true;
    return std::string();
}

// One KnownOption is made per switch, each with its own setSwitch<I>, because an Apply is a plain
// function pointer and cannot carry the index.
template <std::size_t... I>
constexpr std::array<KnownOption, sizeof...(I)> switchOptions(std::index_sequence<I...>) {
    return {{KnownOption{'\0', kPlayerSwitches[I].flag, false, &setSwitch<I>}...}};
}

// The table is built at compile time, one entry for every entry of kPlayerSwitches.
constexpr auto kSwitchOptions = switchOptions(std::make_index_sequence<kPlayerSwitches.size()>());

// Switches have no short names, so only kOptions is searched; the test for '\0' keeps long-only
// options from matching.
const KnownOption* findShort(char name) {
    for (const auto& option : kOptions) {
        if (option.shortName != '\0' && option.shortName == name)
            return &option;
    }
    return nullptr;
}

const KnownOption* findLong(std::string_view name) {
    for (const auto& option : kOptions) {
        // kOptions is searched before the switches, so if a name appears in both, the option wins.
        if (option.longName == name)
            return &option;
    }
    for (const auto& option : kSwitchOptions) {
        if (option.longName == name)
            return &option;
    }
    return nullptr;
}

ParsedArgs invalid(std::string error) {
    ParsedArgs result;
    result.request = Request::Invalid;
    result.error = std::move(error);
    return result;
}

// The choices that cannot go together, found once every word is read.
std::string conflictOf(const CommandLine& line) {
    // One way of cutting at a time: each of these replaces the length.
    std::vector<std::string> sources;
    // Only the first two sources found are named, in the order --at, --cue, --piece, --chapters:
    // giving --chapters with --at reports "--at and --chapters cannot be given together".
    if (!line.cutTimes.empty())
        sources.emplace_back("--at");
    if (!line.cueSheet.empty())
        sources.emplace_back("--cue");
    if (!line.audioParts.empty())
        sources.emplace_back("--piece");
    if (!line.chaptersFile.empty())
        sources.emplace_back("--chapters");
    if (sources.size() > 1)
        return sources[0] + " and " + sources[1] + " cannot be given together";
    // lengthGiven is set by -H, -M or -S even when the value is empty, so any of them clashes with
    // a cut source.
    if (line.lengthGiven && !sources.empty())
        return "a length (-H, -M, -S) cannot be given with " + sources[0];
    // Pieces already made have their own sound; only a plan cuts the recording too.
    if (!line.audioInput.empty() && !line.audioParts.empty())
        return "--audio and --piece cannot be given together";
    // One recording goes with one lyrics file: several would cut it into the same pieces.
    if (!line.audioInput.empty() && line.inputs.size() > 1)
        return "--audio goes with one INPUT only, got " + std::to_string(line.inputs.size());
    // These checks run after every word is read, so "-p x a.lrc b.lrc" and "a.lrc b.lrc -p x" are
    // refused alike.
    if (line.namePrefixGiven && line.inputs.size() > 1)
        return "-p names the pieces of one INPUT only, got " + std::to_string(line.inputs.size());
    return {};
}

}  // namespace

// Parsing returns at the first fault or at --help or --version, so later words are never looked
// at: "a.lrc --help --bad" shows the help.
ParsedArgs parseArgs(const std::vector<std::string>& args) {
    ParsedArgs result;
    CommandLine& line = result.commandLine;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // "-" conventionally names a file, and after "--" nothing is an option, so an
        // INPUT such as "-song.lrc" can still be given.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            // A lone "-" is shorter than two characters, so it is kept as an INPUT rather than
            // read as an option.
            line.inputs.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // --help and --version are matched as whole words before any lookup, so kOptions needs no
        // entries for them.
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
        // In the long form the name runs to the first '=' and the rest, even if empty, is the
        // value: "--at=" gives an attached empty value.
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
            if (equals != std::string_view::npos)
                attached = std::string(body.substr(equals + 1));
        } else {
            // In the short form only one letter names the option and the rest of the word is its
            // value: "-o/out" sets the folder, and "-vx" is refused because -v takes no value.
            // Short options cannot be bundled.
            shownName = word.substr(0, 2);
            option = findShort(word[1]);
            if (word.size() > 2)
                attached = word.substr(2);
        }
        // The error shows the name as typed, without any attached value: "--nope=1" reports
        // '--nope'.
        if (option == nullptr)
            return invalid("unknown option '" + shownName + "'");

        std::string value;
        if (!option->takesValue) {
            if (attached)
                return invalid("option '" + shownName + "' takes no value");
        } else if (attached) {
            value = *attached;
        } else if (i + 1 < args.size()) {
            // Taken as it is, even "-1": the job's checks decide what a value means.
            value = args[++i];
        } else {
            // An option that takes a value has nothing to take when it is the last word.
            return invalid("option '" + shownName + "' needs a value");
        }
        if (std::string error = option->apply(line, std::move(value)); !error.empty())
            return invalid(std::move(error));
    }

    // An INPUT is required only for a split; --help and --version have already returned above.
    if (line.inputs.empty())
        return invalid("no input file given");
    if (std::string conflict = conflictOf(line); !conflict.empty())
        return invalid(std::move(conflict));
    // Only the first INPUT goes into the settings; the rest stay in line.inputs for the caller.
    line.settings.inputPath = line.inputs.front();
    result.request = Request::Split;
    return result;
}

std::string_view usageLine() {
    // The text is built on the first call and kept in a function-local static, so the returned
    // view stays valid for the whole run.
    static const std::string kUsage = [] {
        std::string usage =
            "Usage: tesmoro-split [-o FOLDER] [-p PREFIX] [-H HOURS] [-M MINUTES] [-S SECONDS] "
            "[--at TIMES | --cue FILE | --piece FILE... | --chapters FILE] [--audio FILE] ";
        // Each player switch adds its own bracketed flag, so the usage line lists every flag
        // findLong accepts.
        for (const PlayerSwitch& player : kPlayerSwitches)
            usage += "[--" + std::string(player.flag) + "] ";
        return usage + "[--encoding NAME] [-v] INPUT...";
    }();
    return kUsage;
}

namespace {

// "m4b, m4a, ...": the files whose chapters are read.
std::string chapterList() {
    // The extensions are joined with ", " and nothing follows the last: {"a", "b"} gives "a, b".
    std::string list;
    for (const std::string_view extension : kChapterExtensions)
        list += (list.empty() ? "" : ", ") + std::string(extension);
    return list;
}

// The switches' lines of the help, each flag in the options' column.
std::string switchesHelp() {
    // 25 is the column where the descriptions of the Options text start.
    constexpr std::size_t kColumn = 25;
    std::string text;
    for (const PlayerSwitch& player : kPlayerSwitches) {
        std::string line = "      --" + std::string(player.flag);
        // Each flag's line is padded to that column, or given a single space when it is already
        // longer: "      --x" (9 characters) gets 16 spaces.
        line.resize(std::max(kColumn, line.size() + 1), ' ');
        text += line;
        for (const char c : player.help) {
            // Every line break inside a switch's help is followed by 25 spaces, so its later lines
            // stay in the column.
            text += c;
            if (c == '\n')
                text += std::string(kColumn, ' ');
        }
        text += '\n';
    }
    return text;
}

}  // namespace

std::string helpText() {
    // Fixed text is joined with the parts drawn from tables: the usage line, the chapter
    // extensions, the switches' lines and the encoding names, so the help lists what the parser
    // accepts.
    return std::string(usageLine()) +
           "\n"
           "\n"
           "Cuts the LRC file INPUT into numbered LRC files that each cover the same length\n"
           "of playing time, or that end at given times of the recording, every tag counted\n"
           "from the start of its own file. The files are named FOLDER + PREFIX + number +\n"
           "\".lrc\": song1.lrc, song2.lrc, ...\n"
           "\n"
           "Options:\n"
           "  -o, --output FOLDER    start of every output path, used as given; an existing\n"
           "                         folder gets a '/' at its end when it has none;\n"
           "                         default: the folder of INPUT\n"
           "  -p, --prefix PREFIX    start of every output file name; default: the name of\n"
           "                         INPUT without its extension (one INPUT only)\n"
           "  -H, --hours HOURS      segment length, hours part (default 0)\n"
           "  -M, --minutes MINUTES  segment length, minutes part (default 30)\n"
           "  -S, --seconds SECONDS  segment length, seconds part (default 0)\n"
           "      --at TIME[,TIME...]  cut at these times of the recording instead, each\n"
           "                         [[h:]mm:]ss[.f] (29:41.7,1:00:13.1); N times give\n"
           "                         N + 1 files\n"
           "      --cue FILE         cut where the tracks of a CUE sheet start instead\n"
           "      --piece FILE       cut where each audio piece already made starts\n"
           "                         playing; give every piece, in playing order, one\n"
           "                         --piece each: K pieces give K files\n"
           "      --chapters FILE    cut where the chapters of an audio or video file\n"
           "                         start (" +
           chapterList() + ")\n" +
           "      --audio FILE       cut the recording FILE too, in its own format, into\n"
           "                         FOLDER + PREFIX + number + its extension: MP3,\n"
           "                         M4A/M4B and Opus copied and cut on the planned\n"
           "                         sample (with gapless fields), FLAC and WAV on it\n"
           "                         losslessly, other formats on the first packet at\n"
           "                         or after it; the LRC files\n"
           "                         then start where each audio piece really starts\n"
           "                         playing, one per piece\n" +
           switchesHelp() +
           "      --encoding NAME    encoding of the files (default same: INPUT's own):\n"
           "                         " +
           outputEncodingChoices() +
           "\n"
           "  -v, --verbose          list every file written, with its number of lines,\n"
           "                         and where each --piece starts and how that was read\n"
           "      --help             show this help and exit\n"
           "      --version          show the version and exit\n"
           "  --                     end of the options, for an INPUT that starts with '-'\n"
           "\n"
           "A length is read from the number it starts with (\"abc\" reads as 0); without\n"
           "hours it must be at least 2 minutes, seconds not counted. The three parts are\n"
           "added up and rounded to hundredths of a second: -M 2.5 is 2 min 30 s, and\n"
           "-M 2 -S 90 is 3 min 30 s. Times of --at are rounded half up to hundredths; a\n"
           "field after the first is 0 to 59. They are separated by \",\", \"\xEF\xBC\x8C\" or\n"
           "\"\xE3\x80\x81\", or by spaces and line ends alone (a run of them counts as one);\n"
           "two commas in a row are refused. A CUE sheet's INDEX 01 of each track after\n"
           "the first is a cut, later than the one before; it may name one FILE only.\n"
           "\n"
           "--piece and --chapters need the package tesmoro-audio. A piece starts where a\n"
           "player starts it: pieces copied out of one recording (MP3 pieces of a stream-\n"
           "copy splitter) start where the earlier pieces' frames end, pieces encoded one\n"
           "by one where the earlier pieces' decoded sound ends, and pieces whose time\n"
           "stamps do not start at 0 where those say. Each start is rounded half up to\n"
           "hundredths. A file with fewer than two chapters gives no cuts and fails.\n"
           "\n"
           "Several INPUTs are split in turn, each beside itself (or into FOLDER); no\n"
           "file written may replace an INPUT or a file the run reads or wrote. Two\n"
           "INPUTs whose files would take the same names (song and song1 both write\n"
           "song11.lrc) are refused before the first is split.\n"
           "\n"
           "INPUT is GBK text, UTF-8 with a byte-order mark, or UTF-16 with its mark (FF FE\n"
           "or FE FF); the outputs keep its encoding and mark unless --encoding says\n"
           "otherwise (utf-8-bom and utf-16 write their mark). Tags such as [mm:ss.xx] are\n"
           "read, and [mm:ss.xxx] keeps its first two fraction digits. Word timings in the\n"
           "text, <mm:ss.xx>, count from the start of their file as the tags do.\n"
           "\n"
           "When a split fails or a setting is refused, a second line on standard error\n"
           "says what failed and where, such as \"cannot create '/music/out/song1.lrc':\n"
           "No such file or directory\".\n"
           "\n"
           "Exit status: 0 done, 1 the split failed, 2 a setting was refused,\n"
           "64 a bad command line; with several INPUTs, the largest of theirs.\n"
           "Ctrl-C (SIGINT) or SIGTERM stops the split under way, keeping the pieces\n"
           "already finished, and leaves the INPUTs after it; the status is then\n"
           "130 or 143.\n";
}

}  // namespace tesmoro::cli
