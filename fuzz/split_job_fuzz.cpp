// Fuzz target: the whole split job on arbitrary file bytes and settings, each run in
// a fresh folder that is removed afterwards.
//
// A run may only be refused by a settings check (nothing touched), complete (the
// completion message; scratch files gone; exactly the numbered output files added,
// holding one line per entry, besides the headers and carried lines asked for, all in
// the pieces' encoding), or fail with the failure message. Whatever happens, the input
// file keeps its bytes and no file that was there before changes.
//
// Input layout, readable so that seeds can be written by hand: six lines ended by a
// line feed, then the bytes of the LRC file.
//   1-3  hours, minutes and seconds, as typed into the interval boxes
//   4    name prefix
//   5    input file name (in the run folder; "song.lrc" when empty or unusable)
//   6    options: byte 0 picks the output folder (kFolders), bit 0 of byte 1 spells
//        the input path through "out/..", bit 1 of byte 1 moves the scratch files to
//        a missing folder, bit 0 of byte 2 cuts at the list of times that line 1
//        gives (as --at reads it) instead of every length, bits 1 to 3 of byte 2 ask
//        for the carried line, the headers and the offset, and byte 3 picks the
//        pieces' encoding (outputEncodings()).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/byte_source.h"
#include "engine/characters.h"
#include "engine/entry_table.h"
#include "engine/input_file.h"
#include "engine/line_stream.h"
#include "engine/messages.h"
#include "engine/numbers.h"
#include "engine/output_encoding.h"
#include "engine/scratch_files.h"
#include "engine/segment_writer.h"
#include "engine/split_job.h"
#include "engine/time_offset.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/recording_job_host.h"

namespace {

namespace fs = std::filesystem;
using tesmoro::JobOutcome;
using tesmoro::MessageKind;
using tesmoro::SplitSettings;
namespace messages = tesmoro::messages;

// Output files a run may write, about: runs that would write more (a tiny length
// against a late tag, thousands of cuts) are passed over, as they would slow fuzzing
// to a crawl; the writer's own tests reach the end of the file numbers.
constexpr long kMaxFiles = 32;
constexpr std::size_t kMaxNameBytes = 200;  // well below the 255 bytes of a file name

// Output folder texts, appended to the run folder: the input's own folder (where an
// output may be the input), a fresh subfolder, a missing one, a regular file, a folder
// without its trailing separator; null leaves the output folder box empty.
constexpr const char* kFolders[] = {"/", "/out/", "/missing/", "/file/", "/out", nullptr};

struct FuzzInput {
    SplitSettings settings;
    tesmoro::PlayerChoices player;
    std::string inputName;
    std::string content;
    std::size_t folder = 0;
    bool inputThroughSubfolder = false;
    bool scratchFolderMissing = false;
    std::vector<std::int64_t> cutTimes;  // not empty: cut at these times, not by length
};

// The next line of the header, without its line feed; empty once the data is used up.
std::string takeLine(std::string_view& data) {
    const std::size_t end = data.find('\n');
    if (end == std::string_view::npos) {
        std::string line(data);
        data = {};
        return line;
    }
    std::string line(data.substr(0, end));
    data.remove_prefix(end + 1);
    return line;
}

FuzzInput parseInput(std::string_view data) {
    FuzzInput input;
    input.settings.hours = takeLine(data);
    input.settings.minutes = takeLine(data);
    input.settings.seconds = takeLine(data);
    input.settings.namePrefix = takeLine(data);
    input.inputName = takeLine(data);
    const std::string options = takeLine(data);
    input.content = std::string(data);

    // The prefix is part of a path: a NUL byte would cut the name short where the
    // system takes it, and ".." with a separator could reach outside the run folder.
    std::string& prefix = input.settings.namePrefix;
    std::replace(prefix.begin(), prefix.end(), '\0', '_');
    if (prefix.find("..") != std::string::npos)
        std::replace(prefix.begin(), prefix.end(), '/', '_');

    // The input is a file this target creates in the run folder, under a name it can
    // create that is none of the folder's other entries.
    std::string& name = input.inputName;
    std::replace(name.begin(), name.end(), '\0', '_');
    std::replace(name.begin(), name.end(), '/', '_');
    if (name.size() > kMaxNameBytes)
        name.resize(kMaxNameBytes);
    if (name.empty() || name == "." || name == ".." || name == "out" || name == "file" ||
        name == tesmoro::kScratchName || name == tesmoro::kSecondScratchName) {
        name = "song.lrc";
    }

    const auto option = [&](std::size_t i) {
        return i < options.size() ? static_cast<unsigned char>(options[i]) : 0u;
    };
    input.folder = option(0) % std::size(kFolders);
    input.inputThroughSubfolder = (option(1) & 1u) != 0;
    input.scratchFolderMissing = (option(1) & 2u) != 0;
    if ((option(2) & 1u) != 0)
        input.cutTimes = tesmoro::readCutTimes(input.settings.hours).times;
    input.player.carryLine = (option(2) & 2u) != 0;
    input.player.keepHeader = (option(2) & 4u) != 0;
    input.player.applyOffset = (option(2) & 8u) != 0;
    const std::vector<tesmoro::OutputEncoding> encodings = tesmoro::outputEncodings();
    input.player.encoding = encodings[option(3) % encodings.size()];
    return input;
}

// The file's bytes as the engine reads them: without a mark, UTF-16 as UTF-8, up to
// the first ill-formed UTF-16 unit.
std::string readAsEngine(std::string_view bytes) {
    tesmoro::StringSource source(bytes);
    tesmoro::InputText input(source, "");
    std::string text;
    char block[4096];
    try {
        for (std::size_t count; (count = input.read(block, sizeof block)) != 0;)
            text.append(block, count);
    } catch (const tesmoro::JobFailure&) {
    }
    return text;
}

// The encoding the engine cuts the text of `bytes` into characters with.
tesmoro::TextEncoding engineEncoding(std::string_view bytes) {
    tesmoro::StringSource source(bytes);
    const tesmoro::TextEncoding encoding = tesmoro::InputText(source, "").encoding();
    return encoding == tesmoro::TextEncoding::Gbk ? encoding : tesmoro::TextEncoding::Utf8;
}

// The largest minutes value any time tag of the content could reload as. Every "["
// counts as a tag with three-character minutes, and on a line that starts like the
// hours layouts ("[hh:mm:") also in the hours form. Fields are short, so nothing past
// 16 bits reloads; 99 is the largest seconds value.
double largestTagMinutes(std::string_view content) {
    const std::string text = readAsEngine(content);
    double largest = -32768;
    for (const std::string_view line : tesmoro::splitLines(text)) {
        if (line.empty() || line.front() != '[')
            continue;
        const tesmoro::CharText chars(line, engineEncoding(content));
        const bool hoursLayout = chars.is(4, ':') && chars.is(7, ':');
        for (std::size_t p = 1; p <= chars.size(); ++p) {
            if (!chars.is(p, '['))
                continue;
            largest = std::max(largest, tesmoro::lenientNumber(chars.mid(p + 1, 3)));
            if (hoursLayout) {
                largest = std::max(largest, tesmoro::lenientNumber(chars.mid(p + 1, 2)) * 60 +
                                                tesmoro::lenientNumber(chars.mid(p + 4, 2)));
            }
        }
    }
    return std::min(largest, 32767.0);
}

// Minutes by which the latest "[offset:-ms]" line of the content could move a time
// later, one more for seconds of 60 and more that the shift folds into the minutes.
double latestShiftMinutes(std::string_view content) {
    double minutes = 0;
    for (const std::string_view line : tesmoro::splitLines(readAsEngine(content))) {
        if (!line.starts_with("[offset:") || !line.ends_with("]"))
            continue;
        const auto offset = tesmoro::offsetMilliseconds(line.substr(8, line.size() - 9));
        if (offset && *offset < 0)
            minutes = std::max(minutes, std::ceil(static_cast<double>(-*offset) / 60000));
    }
    return minutes + 1;
}

// Output files a run could need: the limit is stepped as the writer steps it, in
// hundredths, until it passes a tag at the largest minutes with 99 seconds. Stops
// counting past kMaxFiles.
long filesNeeded(const FuzzInput& input, double largestMinutes) {
    if (!input.cutTimes.empty())
        return static_cast<long>(input.cutTimes.size()) + 1;
    const SplitSettings& settings = input.settings;
    const tesmoro::SegmentLength length =
        tesmoro::readSegmentLength(settings.hours, settings.minutes, settings.seconds);
    if (!length.finite || length.hundredths <= 0)
        return 1;  // refused by the checks
    const std::int64_t lengthMinutes = length.hundredths / 6000;
    const std::int64_t lengthSeconds = length.hundredths % 6000;
    std::int64_t limitMinutes = lengthMinutes;
    std::int64_t limitSeconds = lengthSeconds;
    const auto largest = static_cast<std::int64_t>(largestMinutes);
    long files = 1;
    while (largest > limitMinutes || (largest == limitMinutes && limitSeconds < 9900)) {
        if (++files > kMaxFiles)
            break;
        limitSeconds += lengthSeconds;
        if (limitSeconds > 6000) {
            limitSeconds -= 6000;
            limitMinutes += 1;
        }
        limitMinutes += lengthMinutes;
    }
    return files;
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    TESMORO_FUZZ_REQUIRE(in.good());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything below `folder` by path relative to it: a regular file with its bytes, a
// folder with a "/" after its name and no bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        if (entry.is_directory()) {
            entries[name + "/"] = "";
        } else {
            TESMORO_FUZZ_REQUIRE(entry.is_regular_file());
            entries[name] = readBytes(entry.path());
        }
    }
    return entries;
}

// The settings check that must refuse these settings, worked out from the rules:
// input named ...lrc in any case, a prefix, a folder, no negative and no infinite
// interval part, and not under two minutes when the hours are 0; the interval counts
// only when the pieces are cut by length.
std::optional<std::string> expectedRefusal(const SplitSettings& settings, bool cutByTimes) {
    const std::string& path = settings.inputPath;
    std::string last = path.size() >= 3 ? path.substr(path.size() - 3) : "";
    for (char& c : last) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (last != "lrc")
        return messages::kBadInputFile;
    if (settings.namePrefix.empty())
        return messages::kBadPrefix;
    if (settings.outputFolder.empty())
        return messages::kBadOutputFolder;
    if (cutByTimes)
        return std::nullopt;
    const double hours = tesmoro::lenientNumber(settings.hours);
    const double minutes = tesmoro::lenientNumber(settings.minutes);
    const double seconds = tesmoro::lenientNumber(settings.seconds);
    const double totalSeconds = (hours * 60 + minutes) * 60 + seconds;
    if (hours < 0 || minutes < 0 || seconds < 0 || !std::isfinite(totalSeconds))
        return messages::kBadInterval;
    // Too short also when the length rounds to no hundredth of a second.
    if ((hours == 0 && minutes < 2) || std::floor(totalSeconds * 100 + 0.5) == 0)
        return messages::kIntervalTooShort;
    return std::nullopt;
}

// Relative path of output file `n` as snapshot() names it.
std::string outputName(const FuzzInput& input, const fs::path& runFolder, int n) {
    const fs::path path = tesmoro::pathFromUtf8(
        input.settings.outputFolder + input.settings.namePrefix + std::to_string(n) + ".lrc");
    return path.lexically_normal().lexically_relative(runFolder).generic_string();
}

// The form the pieces are written in: the input's own for Same.
tesmoro::TextEncoding pieceForm(tesmoro::TextEncoding input, tesmoro::OutputEncoding output) {
    switch (output) {
        case tesmoro::OutputEncoding::Same:
            return input;
        case tesmoro::OutputEncoding::Utf8:
        case tesmoro::OutputEncoding::Utf8Bom:
            return tesmoro::TextEncoding::Utf8;
        case tesmoro::OutputEncoding::Gbk:
            return tesmoro::TextEncoding::Gbk;
        case tesmoro::OutputEncoding::Utf16Le:
            return tesmoro::TextEncoding::Utf16Le;
        case tesmoro::OutputEncoding::Utf16Be:
            break;
    }
    return tesmoro::TextEncoding::Utf16Be;
}

// True when every character of `text` decodes in `form` (GBK or UTF-8).
bool decodes(std::string_view text, tesmoro::TextEncoding form) {
    tesmoro::OutputEncoder encoder(form, tesmoro::OutputEncoding::Utf8);
    try {
        encoder.check(text, 1);
    } catch (const tesmoro::JobFailure&) {
        return false;
    }
    return true;
}

// What an output file holds: its lines, each "[" ... CR LF after the mark of its
// encoding; the header lines ("[" and a letter) that lead it; its entry lines ("["
// and a digit) and the first of them.
struct PieceLines {
    std::size_t lines = 0;
    std::vector<std::string> headers;
    std::size_t entries = 0;
    std::string firstEntry;
};

PieceLines pieceLines(std::string_view raw, tesmoro::TextEncoding input,
                      tesmoro::OutputEncoding output) {
    const tesmoro::TextEncoding form = pieceForm(input, output);
    const bool utf16 =
        form == tesmoro::TextEncoding::Utf16Le || form == tesmoro::TextEncoding::Utf16Be;
    const bool marked = output == tesmoro::OutputEncoding::Same ||
                        output == tesmoro::OutputEncoding::Utf8Bom || utf16;
    const std::string_view mark = marked ? tesmoro::byteOrderMark(form) : std::string_view();
    TESMORO_FUZZ_REQUIRE(raw.starts_with(mark));
    if (mark.empty()) {
        for (const auto other : {tesmoro::TextEncoding::Utf8, tesmoro::TextEncoding::Utf16Le,
                                 tesmoro::TextEncoding::Utf16Be}) {
            TESMORO_FUZZ_REQUIRE(!raw.starts_with(tesmoro::byteOrderMark(other)));
        }
    }
    std::string text(raw.substr(mark.size()));
    if (utf16) {
        // Converted back, it must be well-formed and give the same bytes again.
        tesmoro::StringSource source(raw);
        tesmoro::InputText reread(source, "");
        TESMORO_FUZZ_REQUIRE(reread.encoding() == form);
        text.clear();
        char block[4096];
        for (std::size_t count; (count = reread.read(block, sizeof block)) != 0;)
            text.append(block, count);
        std::string again(mark);
        tesmoro::appendUtf16(again, text, form);
        TESMORO_FUZZ_REQUIRE(again == raw);
    } else if (output != tesmoro::OutputEncoding::Same) {
        // A chosen encoding is written in full: every character decodes in it.
        TESMORO_FUZZ_REQUIRE(decodes(text, form));
    }
    std::string_view bytes = text;
    PieceLines piece;
    bool leading = true;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find("\r\n");
        TESMORO_FUZZ_REQUIRE(end != std::string_view::npos);
        TESMORO_FUZZ_REQUIRE(bytes.size() > 1 && bytes.front() == '[');
        const std::string_view line = bytes.substr(0, end);
        // Each line came from one input line, so holds no line end of its own.
        TESMORO_FUZZ_REQUIRE(line.find_first_of("\r\n") == std::string_view::npos);
        const char second = bytes[1];
        const bool header = (second >= 'a' && second <= 'z') || (second >= 'A' && second <= 'Z');
        // Headers lead the piece; everything after them is an entry.
        TESMORO_FUZZ_REQUIRE(header ? leading : second >= '0' && second <= '9');
        if (header) {
            piece.headers.emplace_back(line);
        } else {
            if (piece.entries++ == 0)
                piece.firstEntry = line;
            leading = false;
        }
        bytes.remove_prefix(end + 2);
        ++piece.lines;
    }
    return piece;
}

fs::path makeBaseFolder() {
    // tmpfs keeps the many small files of a fuzzing session off the disk.
    std::error_code error;
    const fs::path parent =
        fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::random_device seed;
    for (;;) {
        const fs::path base =
            parent / ("tesmoro-fuzz-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
        if (fs::create_directory(base))
            return base;
    }
}

class BaseFolder {
public:
    BaseFolder() : m_path(makeBaseFolder()) {}
    ~BaseFolder() {
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    BaseFolder(const BaseFolder&) = delete;
    BaseFolder& operator=(const BaseFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

void runOnce(const FuzzInput& fuzz, const fs::path& run) {
    fs::create_directory(run);
    fs::create_directory(run / "out");
    std::ofstream(run / "file").close();
    {
        std::ofstream out(run / fuzz.inputName, std::ios::binary);
        out.write(fuzz.content.data(), static_cast<std::streamsize>(fuzz.content.size()));
        out.close();
        TESMORO_FUZZ_REQUIRE(out.good());
    }

    FuzzInput input = fuzz;
    const std::string runText = run.string();
    input.settings.inputPath =
        runText + (input.inputThroughSubfolder ? "/out/../" : "/") + input.inputName;
    const char* folder = kFolders[input.folder];
    input.settings.outputFolder = folder == nullptr ? "" : runText + folder;
    const fs::path scratchFolder = input.scratchFolderMissing ? run / "noscratch" : run;

    const double shift = input.player.applyOffset ? latestShiftMinutes(input.content) : 0;
    if (filesNeeded(input, std::min(32767.0, largestTagMinutes(input.content) + shift)) > kMaxFiles)
        return;
    tesmoro::testing::RecordingJobHost host(scratchFolder);
    // What runOnce() just made, written out rather than read back, to keep runs fast.
    const std::map<std::string, std::string> before{
        {"file", ""}, {"out/", ""}, {input.inputName, input.content}};

    tesmoro::SplitRequest request{.settings = input.settings, .player = input.player};
    if (!input.cutTimes.empty()) {
        request.cutSource = tesmoro::CutSource::Times;
        request.cutTimes = input.cutTimes;
    }
    const tesmoro::JobReport report = tesmoro::SplitJob(host).run(request);
    const JobOutcome outcome = report.outcome;
    std::size_t reportedLines = 0;
    for (const auto& piece : report.pieces)
        reportedLines += piece.lines;
    // For a look at what a seed does: TESMORO_FUZZ_VERBOSE=1 split_job_fuzz_replay FILE
    if (std::getenv("TESMORO_FUZZ_VERBOSE") != nullptr) {
        const char* outcomes[] = {"refused", "completed", "failed"};
        std::fprintf(stderr, "  %s, %zu lines, %zu files, %zu cuts\n",
                     outcomes[static_cast<int>(outcome)], reportedLines, report.pieces.size(),
                     input.cutTimes.size());
    }

    const std::map<std::string, std::string> after = snapshot(run);
    // Nothing there before the run changes: the input least of all.
    for (const auto& [name, bytes] : before) {
        const auto found = after.find(name);
        TESMORO_FUZZ_REQUIRE(found != after.end());
        TESMORO_FUZZ_REQUIRE(found->second == bytes);
    }
    TESMORO_FUZZ_REQUIRE(after.at(input.inputName) == input.content);

    const std::optional<std::string> refusal =
        expectedRefusal(input.settings, !input.cutTimes.empty());
    TESMORO_FUZZ_REQUIRE((outcome == JobOutcome::Refused) == refusal.has_value());
    TESMORO_FUZZ_REQUIRE(host.messages.size() == 1);
    const auto& message = host.messages.front();

    if (outcome == JobOutcome::Refused) {
        TESMORO_FUZZ_REQUIRE(message.kind == MessageKind::Warning);
        TESMORO_FUZZ_REQUIRE(message.text == *refusal);
        TESMORO_FUZZ_REQUIRE(after == before);
        TESMORO_FUZZ_REQUIRE(report.pieces.empty());
        return;
    }

    // The pieces the report lists, and on a failure the one being written.
    std::set<std::string> outputs;
    const int last = static_cast<int>(report.pieces.size()) + (outcome == JobOutcome::Failed);
    for (int n = 1; n <= last; ++n)
        outputs.insert(outputName(input, run, n));
    for (std::size_t k = 0; k < report.pieces.size(); ++k)
        TESMORO_FUZZ_REQUIRE(report.pieces[k].number == static_cast<std::int32_t>(k + 1));
    const std::string scratch = fs::path(tesmoro::kScratchName).generic_string();
    const std::string secondScratch = fs::path(tesmoro::kSecondScratchName).generic_string();

    if (outcome == JobOutcome::Failed) {
        TESMORO_FUZZ_REQUIRE(message.kind == MessageKind::Warning);
        TESMORO_FUZZ_REQUIRE(message.text == messages::kJobFailed);
        // A text the pieces cannot carry is found before the first piece is made.
        TESMORO_FUZZ_REQUIRE(message.failure.has_value());
        const tesmoro::FailureKind kind = message.failure->kind;
        if (kind == tesmoro::FailureKind::Unencodable ||
            kind == tesmoro::FailureKind::Undecodable) {
            TESMORO_FUZZ_REQUIRE(input.player.encoding != tesmoro::OutputEncoding::Same);
            TESMORO_FUZZ_REQUIRE(report.pieces.empty());
            TESMORO_FUZZ_REQUIRE(message.failure->line > 0);
            const std::string first = outputName(input, run, 1);
            TESMORO_FUZZ_REQUIRE(before.contains(first) || !after.contains(first));
        }
        // What a failed run leaves: its scratch files and some of its output files.
        for (const auto& [name, bytes] : after) {
            const bool scratchFile =
                !input.scratchFolderMissing && (name == scratch || name == secondScratch);
            TESMORO_FUZZ_REQUIRE(before.contains(name) || outputs.contains(name) || scratchFile);
        }
        return;
    }

    TESMORO_FUZZ_REQUIRE(outcome == JobOutcome::Completed);
    TESMORO_FUZZ_REQUIRE(message.kind == MessageKind::Information);
    TESMORO_FUZZ_REQUIRE(message.text == messages::kJobCompleted);
    // A list of N cuts gives N + 1 pieces, the empty ones too.
    if (!input.cutTimes.empty())
        TESMORO_FUZZ_REQUIRE(report.pieces.size() == input.cutTimes.size() + 1);
    // Exactly the numbered files were added, scratch files included in "nothing else";
    // between them they hold one line per entry of the table.
    tesmoro::StringSource content(input.content);
    const tesmoro::TextEncoding encoding = tesmoro::InputText(content, "").encoding();
    std::size_t lines = 0;
    std::size_t entries = 0;
    std::optional<std::vector<std::string>> headers;  // those of the first piece
    bool entryWritten = false;
    for (std::size_t k = 0; k < report.pieces.size(); ++k) {
        const auto found = after.find(outputName(input, run, static_cast<int>(k) + 1));
        TESMORO_FUZZ_REQUIRE(found != after.end());
        const PieceLines piece = pieceLines(found->second, encoding, input.player.encoding);
        TESMORO_FUZZ_REQUIRE(piece.lines == report.pieces[k].lines);
        lines += piece.lines;
        entries += piece.entries;
        // Every piece starts with the same headers, and only when they are kept.
        if (!headers)
            headers = piece.headers;
        TESMORO_FUZZ_REQUIRE(piece.headers == *headers);
        TESMORO_FUZZ_REQUIRE(input.player.keepHeader || piece.headers.empty());
        // Once an entry is written, every later piece starts at [00:00.00] with the
        // carried line or an entry of its own.
        if (input.player.carryLine && entryWritten)
            TESMORO_FUZZ_REQUIRE(piece.firstEntry.starts_with("[00:00.00]"));
        entryWritten = entryWritten || piece.entries > 0;
    }
    TESMORO_FUZZ_REQUIRE(after.size() == before.size() + outputs.size());
    TESMORO_FUZZ_REQUIRE(lines == reportedLines);
    // The table's entries, and at most one carried line per piece after the first.
    const std::size_t carried = input.player.carryLine ? report.pieces.size() - 1 : 0;
    TESMORO_FUZZ_REQUIRE(entries <= tesmoro::EntryTable::kCapacity + carried);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const BaseFolder base;
    const FuzzInput input = parseInput(std::string_view(reinterpret_cast<const char*>(data), size));
    const fs::path run = base.path() / "run";
    runOnce(input, run);
    // Every run starts from an empty folder.
    std::error_code error;
    fs::remove_all(run, error);
    TESMORO_FUZZ_REQUIRE(!error);
    return 0;
}
