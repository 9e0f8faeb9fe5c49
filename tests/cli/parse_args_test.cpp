#include "cli/parse_args.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tesmoro::cli {
namespace {

struct Expected {
    std::string input{};
    std::string folder{};  // "" with folderGiven false: left to the derivation
    std::string prefix{};
    std::string hours = "0";
    std::string minutes = "30";
    std::string seconds = "0";
    bool folderGiven = false;
    bool prefixGiven = false;
};

struct SplitCase {
    const char* name;
    std::vector<std::string> args;
    Expected expected;
};

TEST(ParseArgs, ReadsSplitRequests) {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedArgs parsed = parseArgs(c.args);
        ASSERT_EQ(parsed.request, Request::Split) << parsed.error;
        const SplitSettings& s = parsed.commandLine.settings;
        EXPECT_EQ(s.inputPath, c.expected.input);
        EXPECT_EQ(s.outputFolder, c.expected.folder);
        EXPECT_EQ(s.namePrefix, c.expected.prefix);
        EXPECT_EQ(s.hours, c.expected.hours);
        EXPECT_EQ(s.minutes, c.expected.minutes);
        EXPECT_EQ(s.seconds, c.expected.seconds);
        EXPECT_EQ(parsed.commandLine.outputFolderGiven, c.expected.folderGiven);
        EXPECT_EQ(parsed.commandLine.namePrefixGiven, c.expected.prefixGiven);
    }
}

TEST(ParseArgs, DefaultsAreTheWindowsBoxes) {
    const SplitSettings boxes;
    const SplitSettings parsed = parseArgs({"a.lrc"}).commandLine.settings;
    EXPECT_EQ(parsed.hours, boxes.hours);
    EXPECT_EQ(parsed.minutes, boxes.minutes);
    EXPECT_EQ(parsed.seconds, boxes.seconds);
}

struct OtherCase {
    const char* name;
    std::vector<std::string> args;
    Request request;
    std::string error;  // for Request::Invalid
};

TEST(ParseArgs, AnswersHelpVersionAndRefusesBadLines) {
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedArgs parsed = parseArgs(c.args);
        EXPECT_EQ(parsed.request, c.request);
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(ParseArgs, HelpStartsWithTheUsageAndNamesEveryOption) {
    const std::string help = helpText();
    EXPECT_EQ(help.rfind(std::string(usageLine()) + "\n", 0), 0u);
    for (const char* option :
         {"-o,", "-p,", "-H,", "-M,", "-S,", "--at", "--cue", "-v,", "--help", "--version", "--"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(help.back(), '\n');
}

}  // namespace
}  // namespace tesmoro::cli
