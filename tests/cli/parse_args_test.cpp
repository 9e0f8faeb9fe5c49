/*
 * Checks parseArgs, which turns a list of words into a ParsedArgs: a request (Split, ShowHelp,
 * ShowVersion or Invalid), an error text, and for Split a command line with the SplitSettings,
 * player choices, audio sources and inputs. Each test walks a table of cases under SCOPED_TRACE so
 * that a failure names its case. The split tables ASSERT the request first and stream the error,
 * because the settings of a refused line would only add misleading mismatches. The last test
 * checks helpText against usageLine and the option names.
 */
#include "cli/parse_args.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tesmoro::cli {
namespace {

// Some cases fill this in field order without names, so the order of the members is part of the
// tables. A new member belongs at the end.
struct Expected {
    std::string input{};
    std::string folder{};  // "" with folderGiven false: left to the derivation
    std::string prefix{};
    // With no length given, the expected values are 0 hours, 30 minutes and 0 seconds, the same as
    // a default SplitSettings, as DefaultsAreTheWindowsBoxes checks.
    std::string hours = "0";
    std::string minutes = "30";
    std::string seconds = "0";
    // Tells "-o ''" apart from no -o, since both leave the folder empty.
    bool folderGiven = false;
    bool prefixGiven = false;
};

struct SplitCase {
    const char* name;
    std::vector<std::string> args;
    Expected expected;
};

TEST(ParseArgs, ReadsSplitRequests) {
    // Designated initialisers must follow the member order of Expected. Cases that name only
    // .input expect every other field at its default.
    const SplitCase cases[] = {
        {"only INPUT keeps the window's defaults", {"song.lrc"}, {.input = "song.lrc"}},
        {"every short option with a separate value",
         {"-o", "/out/", "-p", "part", "-H", "1", "-M", "2", "-S", "3", "song.lrc"},
         {"song.lrc", "/out/", "part", "1", "2", "3", true, true}},
        {"values written in the same word",
         {"-o/out/", "-ppart", "-H1", "-M2", "-S3", "song.lrc"},
         {"song.lrc", "/out/", "part", "1", "2", "3", true, true}},
        {"long options with = and with a separate value",
         {"--output=/out/", "--prefix", "part", "--hours=1", "--minutes", "2", "--seconds=3",
          "song.lrc"},
         {"song.lrc", "/out/", "part", "1", "2", "3", true, true}},
        {"INPUT before the options",
         {"song.lrc", "-M", "5"},
         {.input = "song.lrc", .minutes = "5"}},
        {"a value that looks like an option is still a value",
         {"-H", "-1", "-M", "--", "-S", "-p", "song.lrc"},
         {.input = "song.lrc", .hours = "-1", .minutes = "--", .seconds = "-p"}},
        {"values are texts, not numbers",
         {"-H", "abc", "-M", " 1 5", "-S", "1e999", "song.lrc"},
         {.input = "song.lrc", .hours = "abc", .minutes = " 1 5", .seconds = "1e999"}},
        {"an empty folder or prefix counts as given",
         {"-o", "", "-p", "", "song.lrc"},
         {.input = "song.lrc", .folderGiven = true, .prefixGiven = true}},
        {"only the folder given",
         {"-o", "/out/", "song.lrc"},
         {.input = "song.lrc", .folder = "/out/", .folderGiven = true}},
        {"only the prefix given",
         {"-p", "x", "song.lrc"},
         {.input = "song.lrc", .prefix = "x", .prefixGiven = true}},
        {"the last of a repeated option wins",
         {"-M", "5", "-M", "7", "song.lrc"},
         {.input = "song.lrc", .minutes = "7"}},
        {"-- lets INPUT start with '-'",
         {"-M", "5", "--", "-song.lrc"},
         {.input = "-song.lrc", .minutes = "5"}},
        {"after -- an option name is INPUT", {"--", "-o"}, {.input = "-o"}},
        {"a lone - is INPUT", {"-"}, {.input = "-"}},
        {"INPUT that is not an LRC name is left to the checks",
         {"notes.txt"},
         {.input = "notes.txt"}},
        {"INPUT with spaces and Chinese", {"/歌 词/第一.lrc"}, {.input = "/歌 词/第一.lrc"}},
    };
    // Every case checks all six settings and both flags, so an option that leaks into another
    // field fails here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedArgs parsed = parseArgs(c.args);
        // Only a Split request fills settings; stop this case at once if the line was refused.
        ASSERT_EQ(parsed.request, Request::Split) << parsed.error;
        const SplitSettings& s = parsed.commandLine.settings;
        EXPECT_EQ(s.inputPath, c.expected.input);
        EXPECT_EQ(s.outputFolder, c.expected.folder);
        EXPECT_EQ(s.namePrefix, c.expected.prefix);
        EXPECT_EQ(s.hours, c.expected.hours);
        EXPECT_EQ(s.minutes, c.expected.minutes);
        EXPECT_EQ(s.seconds, c.expected.seconds);
        // The Given flags come from the command line, not from SplitSettings, because an empty
        // value still counts as given.
        EXPECT_EQ(parsed.commandLine.outputFolderGiven, c.expected.folderGiven);
        EXPECT_EQ(parsed.commandLine.namePrefixGiven, c.expected.prefixGiven);
    }
}

// --audio takes its value like the other options, even a value that starts with "-", and the last
// one given wins.
TEST(ParseArgs, ReadsTheRecordingToCutToo) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string audio;
    };
    const Case cases[] = {
        {"none", {"a.lrc"}, ""},
        {"a separate value", {"--audio", "talk.mp3", "a.lrc"}, "talk.mp3"},
        {"after =, with a length", {"-H", "1", "--audio=/m/a b.m4b", "a.lrc"}, "/m/a b.m4b"},
        {"a name that starts with -", {"--audio", "-x.ogg", "a.lrc"}, "-x.ogg"},
        {"the last one wins", {"--audio", "x.mp3", "--audio", "y.mp3", "a.lrc"}, "y.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedArgs parsed = parseArgs(c.args);
        ASSERT_EQ(parsed.request, Request::Split) << parsed.error;
        EXPECT_EQ(parsed.commandLine.audioInput, c.audio);
        // The recording's name never counts as an INPUT, so exactly a.lrc remains.
        EXPECT_EQ(parsed.commandLine.inputs, std::vector<std::string>{"a.lrc"});
    }
}

TEST(ParseArgs, DefaultsAreTheWindowsBoxes) {
    // The defaults the command line uses must match those of a default SplitSettings. If either
    // one changes, the other changes with it.
    const SplitSettings boxes;
    const SplitSettings parsed = parseArgs({"a.lrc"}).commandLine.settings;
    EXPECT_EQ(parsed.hours, boxes.hours);
    EXPECT_EQ(parsed.minutes, boxes.minutes);
    EXPECT_EQ(parsed.seconds, boxes.seconds);
}

// error is "" for every request other than Invalid, and it is compared as well.
struct OtherCase {
    const char* name;
    std::vector<std::string> args;
    Request request;
    std::string error;  // for Request::Invalid
};

TEST(ParseArgs, AnswersHelpVersionAndRefusesBadLines) {
    // Words are read from left to right: the first of --help or --version decides, unless a bad
    // word comes before it. A value given to either one is an error on the spot. After --, --help
    // is only an INPUT.
    const OtherCase cases[] = {
        {"help alone", {"--help"}, Request::ShowHelp, ""},
        {"version alone", {"--version"}, Request::ShowVersion, ""},
        {"help after other words", {"-M", "5", "a.lrc", "--help"}, Request::ShowHelp, ""},
        {"help wins over a later bad word", {"--help", "-x"}, Request::ShowHelp, ""},
        {"the first of help and version wins", {"--version", "--help"}, Request::ShowVersion, ""},
        {"help after -- is INPUT", {"--", "--help"}, Request::Split, ""},
        {"a bad word before help is reported",
         {"-x", "--help"},
         Request::Invalid,
         "unknown option '-x'"},
        {"nothing at all", {}, Request::Invalid, "no input file given"},
        {"only options", {"-M", "5"}, Request::Invalid, "no input file given"},
        {"only --", {"--"}, Request::Invalid, "no input file given"},
        {"two inputs", {"a.lrc", "b.lrc"}, Request::Split, ""},
        {"two inputs around --", {"a.lrc", "--", "-b.lrc"}, Request::Split, ""},
        {"a prefix names the pieces of one input only",
         {"-p", "x", "a.lrc", "b.lrc"},
         Request::Invalid,
         "-p names the pieces of one INPUT only, got 2"},
        {"a time that does not read",
         {"--at", "1:2x", "a.lrc"},
         Request::Invalid,
         "--at: time '1:2x': does not read as [[h:]mm:]ss[.f]"},
        {"a field out of range",
         {"--at=29:60", "a.lrc"},
         Request::Invalid,
         "--at: time '29:60': a field after the first is beyond 59"},
        {"a time of 0",
         {"--at", "0.004", "a.lrc"},
         Request::Invalid,
         "--at: time '0.004': a cut at 0 makes no piece"},
        {"times that do not rise",
         {"--at", "30:00,29:59.999", "a.lrc"},
         Request::Invalid,
         "--at: time '29:59.999' is not later than 30:00.00"},
        {"--at with --cue",
         {"--at", "30:00", "--cue", "a.cue", "a.lrc"},
         Request::Invalid,
         "--at and --cue cannot be given together"},
        {"a length with --at",
         {"-M", "5", "--at", "30:00", "a.lrc"},
         Request::Invalid,
         "a length (-H, -M, -S) cannot be given with --at"},
        {"a length with --cue",
         {"--cue", "a.cue", "-S", "5", "a.lrc"},
         Request::Invalid,
         "a length (-H, -M, -S) cannot be given with --cue"},
        {"--piece with --at",
         {"--at", "30:00", "--piece", "a.mp3", "a.lrc"},
         Request::Invalid,
         "--at and --piece cannot be given together"},
        {"--chapters with --cue",
         {"--chapters", "b.m4b", "--cue", "a.cue", "a.lrc"},
         Request::Invalid,
         "--cue and --chapters cannot be given together"},
        {"--piece with --chapters",
         {"--piece", "a.mp3", "--chapters", "b.m4b", "a.lrc"},
         Request::Invalid,
         "--piece and --chapters cannot be given together"},
        {"a length with --piece",
         {"--piece", "a.mp3", "-H", "1", "a.lrc"},
         Request::Invalid,
         "a length (-H, -M, -S) cannot be given with --piece"},
        {"a length with --chapters",
         {"--chapters=b.m4b", "--minutes=5", "a.lrc"},
         Request::Invalid,
         "a length (-H, -M, -S) cannot be given with --chapters"},
        {"an empty --piece", {"--piece=", "a.lrc"}, Request::Invalid, "--piece needs a file name"},
        {"an empty --chapters",
         {"--chapters", "", "a.lrc"},
         Request::Invalid,
         "--chapters needs a file name"},
        {"--piece without a value at the end",
         {"a.lrc", "--piece"},
         Request::Invalid,
         "option '--piece' needs a value"},
        {"--audio with --at", {"--audio", "a.mp3", "--at", "30:00", "a.lrc"}, Request::Split, ""},
        {"--audio with --cue", {"--cue", "a.cue", "--audio=a.mp3", "a.lrc"}, Request::Split, ""},
        {"--audio with two inputs",
         {"--audio", "a.mp3", "a.lrc", "b.lrc"},
         Request::Invalid,
         "--audio goes with one INPUT only, got 2"},
        {"--audio with no name",
         {"--audio=", "a.lrc"},
         Request::Invalid,
         "--audio needs a file name"},
        {"--audio at the end",
         {"a.lrc", "--audio"},
         Request::Invalid,
         "option '--audio' needs a value"},
        {"--audio with --piece",
         {"--audio", "a.mp3", "--piece", "p1.mp3", "a.lrc"},
         Request::Invalid,
         "--audio and --piece cannot be given together"},
        {"--audio with --chapters",
         {"--chapters", "b.m4b", "--audio", "b.m4b", "a.lrc"},
         Request::Split,
         ""},
        {"-v takes no value",
         {"--verbose=1", "a.lrc"},
         Request::Invalid,
         "option '--verbose' takes no value"},
        {"unknown short option", {"-x", "a.lrc"}, Request::Invalid, "unknown option '-x'"},
        {"options are case-sensitive",
         {"-m", "5", "a.lrc"},
         Request::Invalid,
         "unknown option '-m'"},
        {"unknown long option",
         {"--minute=5", "a.lrc"},
         Request::Invalid,
         "unknown option '--minute'"},
        {"help takes no value", {"--help=yes"}, Request::Invalid, "option '--help' takes no value"},
        {"version takes no value",
         {"--version=x"},
         Request::Invalid,
         "option '--version' takes no value"},
        {"an empty value is still a value",
         {"--help="},
         Request::Invalid,
         "option '--help' takes no value"},
        {"help with a value does not win over the words after it",
         {"--version=1", "--help"},
         Request::Invalid,
         "option '--version' takes no value"},
        {"a negative number is not INPUT", {"-1"}, Request::Invalid, "unknown option '-1'"},
        {"a value missing at the end",
         {"a.lrc", "-o"},
         Request::Invalid,
         "option '-o' needs a value"},
        {"a long value missing at the end",
         {"a.lrc", "--seconds"},
         Request::Invalid,
         "option '--seconds' needs a value"},
        {"an encoding it does not know",
         {"--encoding", "utf8", "a.lrc"},
         Request::Invalid,
         "--encoding: unknown encoding 'utf8' (same, utf-8, utf-8-bom, gbk, utf-16le or "
         "utf-16be)"},
        {"encoding names are lower case",
         {"--encoding=UTF-8", "a.lrc"},
         Request::Invalid,
         "--encoding: unknown encoding 'UTF-8' (same, utf-8, utf-8-bom, gbk, utf-16le or "
         "utf-16be)"},
        {"an encoding needs its name",
         {"a.lrc", "--encoding"},
         Request::Invalid,
         "option '--encoding' needs a value"},
        {"the player switches take no value",
         {"--carry-line=yes", "a.lrc"},
         Request::Invalid,
         "option '--carry-line' takes no value"},
        {"keep-header takes no value",
         {"--keep-header=1", "a.lrc"},
         Request::Invalid,
         "option '--keep-header' takes no value"},
        {"apply-offset takes no value",
         {"--apply-offset=", "a.lrc"},
         Request::Invalid,
         "option '--apply-offset' takes no value"},
    };
    // Both the request and the error are compared, so a case that is accepted must leave the error
    // empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedArgs parsed = parseArgs(c.args);
        EXPECT_EQ(parsed.request, c.request);
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(ParseArgs, ReadsThePlayerChoices) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        PlayerChoices expected;
    };
    // Default PlayerChoices are all switches off with the default encoding, as the "none" case
    // expects. The cut-times case shows that the choices may go with two inputs.
    const std::vector<Case> cases{
        {"none", {"a.lrc"}, {}},
        {"each switch",
         {"--carry-line", "--keep-header", "--apply-offset", "a.lrc"},
         {.carryLine = true, .keepHeader = true, .applyOffset = true}},
        {"one switch", {"a.lrc", "--keep-header"}, {.keepHeader = true}},
        {"same", {"--encoding", "same", "a.lrc"}, {.encoding = OutputEncoding::Same}},
        {"utf-8", {"--encoding=utf-8", "a.lrc"}, {.encoding = OutputEncoding::Utf8}},
        {"utf-8-bom", {"--encoding", "utf-8-bom", "a.lrc"}, {.encoding = OutputEncoding::Utf8Bom}},
        {"gbk", {"--encoding", "gbk", "a.lrc"}, {.encoding = OutputEncoding::Gbk}},
        {"utf-16le", {"--encoding", "utf-16le", "a.lrc"}, {.encoding = OutputEncoding::Utf16Le}},
        {"utf-16be", {"--encoding", "utf-16be", "a.lrc"}, {.encoding = OutputEncoding::Utf16Be}},
        {"the last encoding wins",
         {"--encoding", "gbk", "--encoding", "utf-8", "--carry-line", "a.lrc"},
         {.carryLine = true, .encoding = OutputEncoding::Utf8}},
        {"with cut times",
         {"--at", "1:00", "--apply-offset", "a.lrc", "b.lrc"},
         {.applyOffset = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedArgs parsed = parseArgs(c.args);
        ASSERT_EQ(parsed.request, Request::Split) << parsed.error;
        const PlayerChoices& player = parsed.commandLine.player;
        EXPECT_EQ(player.carryLine, c.expected.carryLine);
        EXPECT_EQ(player.keepHeader, c.expected.keepHeader);
        EXPECT_EQ(player.applyOffset, c.expected.applyOffset);
        // The encoding is compared on its own, so a later --encoding must replace the earlier one
        // and leave the switches as they were.
        EXPECT_EQ(player.encoding, c.expected.encoding);
    }
}

TEST(ParseArgs, ReadsAudioCutSources) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> pieces;
        std::string chapters;
    };
    // --piece values keep the order given, with no sorting: b/2, b/10, b/1. A repeat stays as two
    // pieces. Other words may come between them.
    const Case cases[] = {
        {"--piece is kept in the order given, between other words",
         {"--piece", "b/2.mp3", "song.lrc", "--piece=b/10.mp3", "--piece", "b/1.mp3"},
         {"b/2.mp3", "b/10.mp3", "b/1.mp3"},
         ""},
        {"the same piece twice is two pieces",
         {"--piece", "a.mp3", "--piece", "a.mp3", "song.lrc"},
         {"a.mp3", "a.mp3"},
         ""},
        {"a piece whose name starts with '-'", {"--piece", "-a.mp3", "song.lrc"}, {"-a.mp3"}, ""},
        {"--chapters", {"--chapters", "book.m4b", "song.lrc"}, {}, "book.m4b"},
        {"the last --chapters wins",
         {"--chapters=a.m4b", "--chapters", "b.mka", "song.lrc"},
         {},
         "b.mka"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedArgs parsed = parseArgs(c.args);
        ASSERT_EQ(parsed.request, Request::Split) << parsed.error;
        // The --piece and --chapters values, even "-a.mp3", never join the inputs.
        EXPECT_EQ(parsed.commandLine.inputs, std::vector<std::string>{"song.lrc"});
        EXPECT_EQ(parsed.commandLine.audioParts, c.pieces);
        EXPECT_EQ(parsed.commandLine.chaptersFile, c.chapters);
    }
}

TEST(ParseArgs, HelpStartsWithTheUsageAndNamesEveryOption) {
    const std::string help = helpText();
    // rfind from position 0 checks a prefix: the help must begin with the usage line and a
    // newline.
    EXPECT_EQ(help.rfind(std::string(usageLine()) + "\n", 0), 0u);
    // The short names carry their comma so that "-o" cannot be matched inside a long name such as
    // "--output".
    for (const char* option :
         {"-o,", "-p,", "-H,", "-M,", "-S,", "--at", "--cue", "--piece", "--chapters", "--audio",
          "--carry-line", "--keep-header", "--apply-offset", "--encoding", "-v,", "--help",
          "--version", "--"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    // The help text must end with a newline so that printing it leaves the prompt on a new line.
    EXPECT_EQ(help.back(), '\n');
}

}  // namespace
}  // namespace tesmoro::cli
