// Pieces that play back to back as the recording: a short recording of tones that
// change at odd times is split with its lyrics in each lossy format (and WAV), and every
// audio piece, as ffmpeg decodes it alone, is found in the whole recording's decoded
// sound by matching its samples. The rule of each format decides what must hold: a start
// on the planned sample, or on a packet boundary just after it; the pieces' lengths
// adding up to the recording's; the sound after each start being the recording's. Each
// LRC piece's lines then sound within 10 ms of their times in the whole.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_tools.h"
#include "engine/split_job.h"
#include "tests/audio/recordings.h"
#include "tests/support/byte_files.h"
#include "tests/support/recording_job_host.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

constexpr int kRate = 44100;

// What each piece of a format must do.
enum class Rule {
    OnTheSample,   // starts on its planned sample; the pieces add up to the whole
    EditList,      // starts on its planned sample; decodes up to one frame past its end
    AfterThePlan,  // starts within a packet after the plan; nothing lost or repeated
};

struct Case {
    const char* name;
    const char* extension;
    std::vector<std::string> codec;
    int decodedRate;
    Rule rule;
    PieceCut cut;
    double closeness;        // the largest mean difference from the whole, of full scale
    std::int64_t unsettled;  // the most samples at a start that may sound unlike it
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"Mp3Cbr",
         "mp3",
         {"-c:a", "libmp3lame", "-b:a", "128k"},
         kRate,
         Rule::OnTheSample,
         PieceCut::TrimFields,
         0.01,
         0},
        // The LAME tag holds at most about four frames of pre-roll; VBR's small frames
        // can take their data from further back, and FFmpeg decodes such a frame to
        // silence: up to three frames at a start are heard as silence then.
        {"Mp3Vbr",
         "mp3",
         {"-c:a", "libmp3lame", "-q:a", "4"},
         kRate,
         Rule::OnTheSample,
         PieceCut::TrimFields,
         0.01,
         3 * 1152},
        {"AacInM4a",
         "m4a",
         {"-c:a", "aac", "-b:a", "128k"},
         kRate,
         Rule::EditList,
         PieceCut::TrimFields,
         0.01,
         0},
        {"AacInM4b",
         "m4b",
         {"-c:a", "aac", "-b:a", "96k"},
         kRate,
         Rule::EditList,
         PieceCut::TrimFields,
         0.01,
         0},
        {"OpusInOgg",
         "opus",
         {"-c:a", "libopus", "-b:a", "96k"},
         48000,
         Rule::OnTheSample,
         PieceCut::TrimFields,
         0.02,
         0},
        {"OpusInMka",
         "mka",
         {"-c:a", "libopus", "-b:a", "96k"},
         48000,
         Rule::OnTheSample,
         PieceCut::TrimFields,
         0.02,
         0},
        {"VorbisInOgg",
         "ogg",
         {"-c:a", "libvorbis", "-q:a", "5"},
         kRate,
         Rule::AfterThePlan,
         PieceCut::PacketBoundary,
         0.01,
         0},
        {"VorbisInMka",
         "mka",
         {"-c:a", "libvorbis", "-q:a", "5"},
         kRate,
         Rule::AfterThePlan,
         PieceCut::PacketBoundary,
         0.01,
         0},
        // Containers with no start field for AAC: the first packet at or after the plan,
        // whose first frame, decoded without the one before, fades in.
        {"AacInAdts",
         "aac",
         {"-c:a", "aac", "-b:a", "128k"},
         kRate,
         Rule::AfterThePlan,
         PieceCut::PacketBoundary,
         0.01,
         1024},
        {"AacInMka",
         "mka",
         {"-c:a", "aac", "-b:a", "128k"},
         kRate,
         Rule::AfterThePlan,
         PieceCut::PacketBoundary,
         0.01,
         1024},
        {"Wav",
         "wav",
         {"-c:a", "pcm_s16le"},
         kRate,
         Rule::OnTheSample,
         PieceCut::OnTheSample,
         0.0,
         0},
    };
    return all;
}

// Tones of changing pitch, each step 0.137 s long so that no change falls on a packet
// boundary, as 16-bit mono PCM WAV: every stretch of a few thousand samples is found
// in one place only.
void writeTones(const fs::path& file, double seconds) {
    const auto count = static_cast<std::uint32_t>(seconds * kRate);
    std::string bytes;
    const auto put32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    const auto put16 = [&](std::uint16_t v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    };
    bytes += "RIFF";
    put32(36 + count * 2);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    bytes += "data";
    put32(count * 2);
    double phase = 0;
    std::uint32_t seed = 12345;
    double pitch = 440;
    const auto step = static_cast<std::uint32_t>(0.137 * kRate);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i % step == 0) {
            seed = seed * 1103515245u + 12345u;
            pitch = 200.0 + (seed >> 16) % 1800;
        }
        phase += 2 * M_PI * pitch / kRate;
        const double value = 0.4 * std::sin(phase) + 0.1 * std::sin(phase * 2.7);
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767)));
    }
    std::ofstream(file, std::ios::binary) << bytes;
}

// Where `piece` lies in `whole`, searched within `reach` of `near` with a stretch well
// inside the piece: the offset of the least squared difference; how many samples at the
// piece's start sound unlike the recording (an MP3 frame whose data begins in frames
// the piece does not hold decodes to silence); and the mean difference past those, as
// a share of full scale.
struct Found {
    std::int64_t start = -1;
    std::int64_t unsettled = 0;
    double meanDifference = 1;
};

Found findIn(const std::vector<std::int16_t>& whole, const std::vector<std::int16_t>& piece,
             std::int64_t near, std::int64_t reach) {
    constexpr std::int64_t kSkip = 16384;
    constexpr std::int64_t kWindow = 4096;
    Found found;
    if (static_cast<std::int64_t>(piece.size()) < kSkip + kWindow)
        return found;
    double best = -1;
    const auto size = static_cast<std::int64_t>(whole.size());
    for (std::int64_t start = std::max<std::int64_t>(near - reach, 0);
         start <= near + reach && start + kSkip + kWindow <= size; ++start) {
        double sum = 0;
        for (std::int64_t k = kSkip; k < kSkip + kWindow && (best < 0 || sum < best); ++k) {
            const double d =
                whole[static_cast<std::size_t>(start + k)] - piece[static_cast<std::size_t>(k)];
            sum += d * d;
        }
        if (best < 0 || sum < best) {
            best = sum;
            found.start = start;
        }
    }
    const auto differs = [&](std::size_t k) {
        const std::int64_t at = found.start + static_cast<std::int64_t>(k);
        return std::abs(whole[static_cast<std::size_t>(at)] - piece[k]) > 32768 / 20;
    };
    for (std::size_t k = 0; k < static_cast<std::size_t>(kSkip); ++k) {
        if (differs(k))
            found.unsettled = static_cast<std::int64_t>(k) + 1;
    }
    double total = 0;
    std::int64_t counted = 0;
    for (auto k = static_cast<std::size_t>(found.unsettled); k < piece.size(); ++k) {
        const std::int64_t at = found.start + static_cast<std::int64_t>(k);
        if (at >= size)
            break;
        total += std::abs(whole[static_cast<std::size_t>(at)] - piece[k]);
        ++counted;
    }
    found.meanDifference = counted > 0 ? total / static_cast<double>(counted) / 32768.0 : 1;
    return found;
}

// The times of an LRC file's lines, in seconds: "[mm:ss.xx]" at each line's start.
std::vector<double> lineTimes(const fs::path& file) {
    std::vector<double> times;
    std::istringstream lines(testing::readFile(file));
    for (std::string line; std::getline(lines, line);) {
        if (line.size() >= 10 && line[0] == '[' && line[9] == ']')
            times.push_back(std::stoi(line.substr(1, 2)) * 60 + std::stod(line.substr(4, 5)));
    }
    return times;
}

// Lines of the whole lyrics: near each cut, on both sides, and between.
const std::vector<double> kLineTimes = {0.50, 1.20, 1.40, 1.45, 2.20, 2.85, 2.95, 3.10, 3.60};

class SeamlessCut : public ::testing::TestWithParam<Case> {
protected:
    TempFolder m_temp;
    testing::RecordingJobHost m_host{m_temp / "scratch"};
};

TEST_P(SeamlessCut, PiecesPlayBackToBackAsTheRecording) {
    const Case& c = GetParam();
    const fs::path wav = m_temp / "tones.wav";
    writeTones(wav, 4.0);
    const fs::path whole = m_temp / (std::string("whole.") + c.extension);
    std::vector<std::string> encode = {"-i", wav.string()};
    encode.insert(encode.end(), c.codec.begin(), c.codec.end());
    encode.push_back(whole.string());
    ASSERT_TRUE(testing::runFfmpeg(encode));
    fs::create_directory(m_temp / "out");
    fs::create_directory(m_temp / "scratch");
    std::string lyrics;
    for (const double time : kLineTimes) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "[00:%05.2f]", time);
        lyrics += std::string(tag) + "line\r\n";
    }
    testing::writeFile(m_temp / "part.lrc", lyrics);

    SplitRequest request;
    request.settings.inputPath = (m_temp / "part.lrc").string();
    request.settings.outputFolder = (m_temp / "out").string() + "/";
    request.settings.namePrefix = "part";
    request.cutSource = CutSource::Times;
    request.cutTimes = {137, 291};
    request.audioInput = whole.string();
    const JobReport report = SplitJob(m_host).run(request);
    ASSERT_EQ(report.outcome, JobOutcome::Completed);
    const std::vector<AudioPiece>& pieces = report.audioCut;
    ASSERT_EQ(pieces.size(), 3u);
    ASSERT_EQ(report.pieces.size(), 3u);

    const std::vector<std::int16_t> decoded = testing::decodeWithFfmpeg(whole);
    const std::int64_t packet = c.decodedRate / 20;  // longer than any packet here
    std::int64_t expected = 0;                       // where the piece before ended
    std::int64_t total = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        SCOPED_TRACE("piece " + std::to_string(k + 1));
        const std::int64_t planned =
            k == 0 ? 0 : (request.cutTimes[k - 1] * c.decodedRate + 50) / 100;
        const std::vector<std::int16_t> samples = testing::decodeWithFfmpeg(pieces[k].path);
        const Found found = findIn(decoded, samples, planned, 2 * packet);
        const auto length = static_cast<std::int64_t>(samples.size());
        std::cout << c.name << " piece " << k + 1 << ": planned " << planned << ", starts "
                  << found.start << " (" << found.start - planned << "), after the one before "
                  << found.start - expected << ", " << length << " samples, unsettled "
                  << found.unsettled << ", mean difference " << found.meanDifference << '\n';

        EXPECT_EQ(pieces[k].cut, c.cut);
        EXPECT_EQ(hundredthsOf(pieces[k].plannedStart), k == 0 ? 0 : request.cutTimes[k - 1]);
        EXPECT_LE(found.meanDifference, c.closeness);
        EXPECT_LE(found.unsettled, c.unsettled);
        // The start the module reports is the one heard, to the hundredth.
        EXPECT_NEAR(testing::seconds(pieces[k].playsFrom),
                    static_cast<double>(found.start) / c.decodedRate, 0.0051);
        if (c.rule == Rule::AfterThePlan) {
            // At or after the plan in the container's own times: Matroska keeps
            // milliseconds, so a packet up to a millisecond early may start a piece.
            EXPECT_GE(found.start, planned - c.decodedRate / 1000);
            EXPECT_LT(found.start, planned + packet);
            EXPECT_EQ(found.start, expected) << "sound lost (> 0) or repeated (< 0)";
        } else {
            EXPECT_EQ(found.start, planned);
        }
        if (c.rule == Rule::EditList && k + 1 < pieces.size()) {
            // FFmpeg decodes the last frame whole, past the edit list's end.
            const std::int64_t next = (request.cutTimes[k] * c.decodedRate + 50) / 100;
            EXPECT_GE(found.start + length, next);
            EXPECT_LT(found.start + length, next + 1024);
        }
        // Each line sounds where the whole has it, within 10 ms.
        const double start = static_cast<double>(found.start) / c.decodedRate;
        for (const double time : lineTimes(report.pieces[k].path)) {
            double nearest = 1e9;
            for (const double line : kLineTimes)
                nearest = std::min(nearest, std::abs(line - (start + time)));
            EXPECT_LE(nearest, 0.010) << "the line at " << time << " s in the piece";
        }
        expected = found.start + length;
        total += length;
    }
    if (c.rule != Rule::EditList) {
        EXPECT_EQ(total, static_cast<std::int64_t>(decoded.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(EachFormat, SeamlessCut, ::testing::ValuesIn(cases()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tesmoro
