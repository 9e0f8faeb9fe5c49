// Cutting a FLAC recording with the audio module: each piece is encoded anew, so it
// must start on its planned sample (hundredths x rate / 100, rounded half up), hold
// exactly the recording's samples, and carry a STREAMINFO of its own that the flac
// program's test and ffprobe's length agree with; bit depth, channels, tags, cover and
// track numbers stay as the recording had them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_tools.h"
#include "engine/job_failure.h"
#include "tests/audio/opened_files.h"
#include "tests/audio/recordings.h"
#include "tests/support/byte_files.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

fs::path ffprobeProgram() {
    return testing::ffmpegProgram().parent_path() / "ffprobe";
}

// ffprobe's flat answer for `file` as a map, keys in lower case
// ("streams.stream.0.duration_ts" -> "60417", "format.tags.title" -> "Whole").
std::map<std::string, std::string> probe(const fs::path& file,
                                         const std::vector<std::string>& entries) {
    const TempFolder capture;
    std::vector<std::string> args = {"-v", "error", "-of", "flat"};
    args.insert(args.end(), entries.begin(), entries.end());
    args.push_back(file.string());
    const testing::ProcessResult result =
        testing::runProgram({ffprobeProgram(), args, fs::current_path(), capture.path()});
    EXPECT_EQ(result.exitCode, 0) << "ffprobe " << file << ":\n" << result.err;
    std::map<std::string, std::string> answer;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.size() - 2);
        std::string key = line.substr(0, equals);
        for (char& c : key)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        answer[key] = value;
    }
    return answer;
}

// The flac program's own test of a file: its frames, and the MD5 of its decoded
// samples against its STREAMINFO.
void expectFlacTestPasses(const fs::path& file) {
    const TempFolder capture;
    const testing::ProcessResult result = testing::runProgram(
        {TESMORO_FLAC_PROGRAM, {"-t", "-s", file.string()}, fs::current_path(), capture.path()});
    EXPECT_EQ(result.exitCode, 0) << "flac -t " << file << ":\n" << result.err;
}

// Every sample of `file` as ffmpeg decodes it, each channel's in turn, as 32-bit words.
std::string samplesOf(const fs::path& file) {
    const TempFolder folder;
    const fs::path raw = folder.path() / "samples.raw";
    if (!testing::runFfmpeg({"-i", file.string(), "-f", "s32le", raw.string()}))
        return {};
    return testing::readFile(raw);
}

// A FLAC recording of tone bursts at odd times over a little noise, so that every
// sample differs from its neighbours and a piece moved by one sample shows.
fs::path makeRecording(const fs::path& folder, int rate, int channels, int bits,
                       double seconds = 4.0, const std::vector<std::string>& more = {}) {
    const fs::path bursts = folder / "bursts.wav";
    testing::writeWav(bursts, testing::burstPlan(seconds, rate, 1));
    const fs::path recording = folder / "talk.flac";
    std::vector<std::string> args = {
        "-i",
        bursts.string(),
        "-f",
        "lavfi",
        "-i",
        "anoisesrc=a=0.05:seed=7:r=" + std::to_string(rate) + ":d=" + std::to_string(seconds),
        "-filter_complex",
        "amix=inputs=2:duration=first",
        "-ac",
        std::to_string(channels),
        "-ar",
        std::to_string(rate),
        "-c:a",
        "flac",
        "-sample_fmt",
        bits > 16 ? "s32" : "s16"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(recording.string());
    EXPECT_TRUE(testing::runFfmpeg(args));
    return recording;
}

AudioCutRequest requestFor(const fs::path& recording, const fs::path& out) {
    AudioCutRequest request;
    request.input.path = recording;
    request.outputStem = (out / "piece").string();
    return request;
}

struct Layout {
    const char* name;
    int rate;
    int channels;
    int bits;
    std::int64_t fixedLength;          // hundredths; 0: cut at `cuts`
    std::vector<std::int64_t> cuts;    // hundredths
    std::vector<std::int64_t> starts;  // the pieces' first samples, worked out by hand
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class LosslessCut : public ::testing::TestWithParam<Layout> {};

// The pieces put back together are the recording, sample for sample, and each starts
// where its cut says and says in its own header how long it is.
TEST_P(LosslessCut, PiecesStartOnTheirSamplesAndAddUpToTheRecording) {
    const Layout& layout = GetParam();
    const TempFolder folder;
    const fs::path recording =
        makeRecording(folder.path(), layout.rate, layout.channels, layout.bits);
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    AudioCutRequest request = requestFor(recording, out);
    request.fixedLength = layout.fixedLength;
    request.cuts = layout.cuts;

    const std::vector<AudioPiece> pieces = testing::cutAudio(request);

    const std::string whole = samplesOf(recording);
    const auto frameBytes = static_cast<std::size_t>(4 * layout.channels);
    const auto total = static_cast<std::int64_t>(whole.size() / frameBytes);
    ASSERT_EQ(pieces.size(), layout.starts.size());
    std::string together;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(pieces[i].path);
        const std::int64_t start = layout.starts[i];
        const std::int64_t end = i + 1 < pieces.size() ? layout.starts[i + 1] : total;
        EXPECT_EQ(pieces[i].path, out / ("piece" + std::to_string(i + 1) + ".flac"));
        const ExactTime from = pieces[i].playsFrom;
        EXPECT_EQ(from.ticks * layout.rate, start * from.perSecond)
            << from.ticks << "/" << from.perSecond << " s";
        const std::string samples = samplesOf(pieces[i].path);
        EXPECT_EQ(samples.size(), static_cast<std::size_t>(end - start) * frameBytes);
        together += samples;
        expectFlacTestPasses(pieces[i].path);
        auto stream = probe(pieces[i].path, {"-show_entries",
                                             "stream=duration_ts,channels,bits_per_raw_sample,"
                                             "sample_rate:format_tags=track"});
        EXPECT_EQ(stream["streams.stream.0.duration_ts"], std::to_string(end - start));
        EXPECT_EQ(stream["streams.stream.0.channels"], std::to_string(layout.channels));
        EXPECT_EQ(stream["streams.stream.0.sample_rate"], std::to_string(layout.rate));
        EXPECT_EQ(stream["streams.stream.0.bits_per_raw_sample"], std::to_string(layout.bits));
        EXPECT_EQ(stream["format.tags.track"],
                  std::to_string(i + 1) + "/" + std::to_string(pieces.size()));
    }
    EXPECT_TRUE(together == whole) << "the pieces' samples differ from the recording's";
}

// 22.05 kHz makes odd hundredths fall between samples: 1.37 s is sample 30208.5, taken
// as 30209. Cuts at 0 or past the end make no piece of their own.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LosslessCut,
    ::testing::Values(
        Layout{"Mono16Bit", 44100, 1, 16, 0, {137, 251, 389}, {0, 60417, 110691, 171549}},
        Layout{"Stereo24Bit", 48000, 2, 24, 0, {101, 333}, {0, 48480, 159840}},
        Layout{"Mono24BitHalfSamples", 22050, 1, 24, 0, {137, 251}, {0, 30209, 55346}},
        Layout{"Stereo16BitHalfSamples", 22050, 2, 16, 0, {1, 399, 500}, {0, 221, 87980}},
        Layout{"Stereo16BitByLength", 44100, 2, 16, 150, {}, {0, 66150, 132300}}),
    [](const ::testing::TestParamInfo<Layout>& param) { return std::string(param.param.name); });

// The recording's tags and cover stay in every piece, its stale total of tracks goes,
// and the planned tags replace the recording's own.
TEST(LosslessCutTags, KeepsTagsCoverAndNumbersEachPiece) {
    const TempFolder folder;
    const fs::path cover = folder.path() / "cover.png";
    ASSERT_TRUE(testing::runFfmpeg(
        {"-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1", cover.string()}));
    const fs::path plain = makeRecording(folder.path(), 44100, 2, 16, 3.0);
    const fs::path recording = folder.path() / "tagged.flac";
    ASSERT_TRUE(testing::runFfmpeg({"-i", plain.string(), "-i", cover.string(), "-map", "0", "-map",
                                    "1", "-c", "copy", "-disposition:v", "attached_pic",
                                    "-metadata", "ARTIST=The Band", "-metadata", "TITLE=Whole",
                                    "-metadata", "TRACKTOTAL=12", recording.string()}));
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    AudioCutRequest request = requestFor(recording, out);
    request.cuts = {113};
    request.tags = {{}, {.title = "Second"}};

    const std::vector<AudioPiece> pieces = testing::cutAudio(request);

    ASSERT_EQ(pieces.size(), 2U);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(pieces[i].path);
        auto tags = probe(pieces[i].path, {"-show_entries",
                                           "format_tags:stream=codec_type:stream_disposition="
                                           "attached_pic"});
        EXPECT_EQ(tags["format.tags.track"], std::to_string(i + 1) + "/2");
        EXPECT_EQ(tags["format.tags.artist"], "The Band");
        EXPECT_EQ(tags["format.tags.title"], i == 0 ? "Whole" : "Second");
        EXPECT_EQ(tags.count("format.tags.tracktotal"), 0U);
        EXPECT_EQ(tags["streams.stream.1.codec_type"], "video");
        EXPECT_EQ(tags["streams.stream.1.disposition.attached_pic"], "1");
        expectFlacTestPasses(pieces[i].path);
    }
}

// A recording whose header leaves its length out (written to a pipe) is counted by its
// packets first; one whose header claims more than it holds (a file cut short) gets
// the count of what it holds. Either way every piece is numbered n/N truly.
TEST(LosslessCutLength, CountsPiecesByTheSamplesThemselves) {
    const TempFolder folder;
    const fs::path recording = makeRecording(folder.path(), 44100, 1, 16, 4.0);
    const std::string bytes = testing::readFile(recording);

    struct Case {
        const char* name;
        std::string bytes;
        std::size_t pieces;
    };
    // ffmpeg cannot go back to fill in the header of what it writes to a pipe.
    const TempFolder capture;
    const fs::path piped = folder.path() / "piped.flac";
    const testing::ProcessResult written =
        testing::runProgram({testing::ffmpegProgram(),
                             {"-v", "error", "-nostdin", "-i", recording.string(), "-c:a", "flac",
                              "-f", "flac", "pipe:1"},
                             fs::current_path(),
                             capture.path(),
                             std::nullopt,
                             piped});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    ASSERT_EQ(probe(piped, {"-show_entries", "stream=duration_ts"})["streams.stream.0.duration_ts"],
              "N/A");
    const Case cases[] = {
        {"no length in its header", testing::readFile(piped), 3},
        {"cut short", bytes.substr(0, bytes.size() / 2), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = folder.path() / "input.flac";
        testing::writeFile(input, c.bytes);
        const fs::path out = folder.path() / "out";
        fs::remove_all(out);
        fs::create_directory(out);
        AudioCutRequest request = requestFor(input, out);
        request.cuts = {100, 300};

        const std::vector<AudioPiece> pieces = testing::cutAudio(request);

        ASSERT_EQ(pieces.size(), c.pieces);
        EXPECT_EQ(testing::filesIn(out, ".flac").size(), c.pieces);
        std::string together;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            auto tags = probe(pieces[i].path, {"-show_entries", "format_tags=track"});
            EXPECT_EQ(tags["format.tags.track"],
                      std::to_string(i + 1) + "/" + std::to_string(c.pieces));
            expectFlacTestPasses(pieces[i].path);
            together += samplesOf(pieces[i].path);
        }
        EXPECT_TRUE(together == samplesOf(input));
    }
}

// A stop leaves the pieces finished before it and nothing half-written.
TEST(LosslessCutStop, LeavesOnlyWholePieces) {
    const TempFolder folder;
    const fs::path recording = makeRecording(folder.path(), 44100, 2, 24, 4.0);
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    AudioCutRequest request = requestFor(recording, out);
    request.cuts = {100, 200, 300};
    try {
        testing::cutAudio(request, [](double done) { return done < 0.6; });
        FAIL() << "the cut went on after a stop";
    } catch (const JobFailure& failure) {
        EXPECT_EQ(failure.facts().kind, FailureKind::Cancelled);
        EXPECT_GE(failure.facts().count, 1U);
        EXPECT_LT(failure.facts().count, 4U);
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(out))
            left.push_back(entry.path());
        EXPECT_EQ(left.size(), failure.facts().count);
        for (const fs::path& piece : left)
            expectFlacTestPasses(piece);
    }
}

}  // namespace
}  // namespace tesmoro
