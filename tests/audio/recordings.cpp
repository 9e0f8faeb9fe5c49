/*
 * Builds and inspects short test recordings. burstPlan picks the sample positions of tone bursts,
 * and writeWav renders them into a 16-bit PCM WAV. The external programs, run through runTool,
 * encode or cut that WAV, and decodeWithFfmpeg turns any result back into mono samples. findOnsets
 * then recovers where the bursts start, so a test can compare the starts it hears with the planned
 * ones. kBurstSeconds and kBurstHeight tie the writer to the detector, since the detector's
 * threshold is a quarter of the burst height.
 */
#include "tests/audio/recordings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include <gtest/gtest.h>

#include "tests/support/byte_files.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace tesmoro::testing {

namespace fs = std::filesystem;

namespace {

// Used by the planner, to keep room for the last burst, and by the writer: 0.12 s is 5292 samples
// at 44100 Hz.
constexpr double kBurstSeconds = 0.12;
// findOnsets derives its threshold from this, so changing it moves detection as well.
constexpr double kBurstHeight = 0.5 * 32767;

// Least significant byte first, as RIFF needs: value 0x1234 with size 2 appends 0x34 and then
// 0x12.
void appendLittleEndian(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An empty program path records a nonfatal failure and gives false without starting anything.
bool runTool(const fs::path& program, const std::vector<std::string>& args) {
    if (program.empty()) {
        ADD_FAILURE() << "the program is not installed (tools/install-deps.sh installs it)";
        return false;
    }
    const TempFolder capture;
    const ProcessResult result = runProgram({program, args, fs::current_path(), capture.path()});
    // EXPECT rather than ASSERT, so the test keeps running; the returned flag lets callers ASSERT
    // on it themselves.
    EXPECT_EQ(result.exitCode, 0) << program << " failed:\n" << result.err;
    return result.exitCode == 0;
}

}  // namespace

fs::path ffmpegProgram() {
    return TESMORO_FFMPEG_PROGRAM;
}

fs::path mp3spltProgram() {
    return TESMORO_MP3SPLT_PROGRAM;
}

// Onsets start at 0.3 s and advance by steps that cycle through the seven values. A burst is
// placed only while it and 0.1 s more fit before `seconds`: for 1.0 s, 0.3 + 0.22 < 1 gives one
// burst, and 0.85 + 0.22 ends the loop.
BurstPlan burstPlan(double seconds, int sampleRate, int channels) {
    BurstPlan plan;
    plan.sampleRate = sampleRate;
    plan.channels = channels;
    // Rounded to the nearest sample: 11.0 s at 44100 Hz gives 485100.
    plan.length = std::llround(seconds * sampleRate);
    const double steps[] = {0.55, 0.61, 0.58, 0.69, 0.63, 0.57, 0.66};
    double at = 0.3;
    for (std::size_t i = 0; at + kBurstSeconds + 0.1 < seconds; ++i) {
        plan.onsets.push_back(std::llround(at * sampleRate));
        at += steps[i % std::size(steps)];
    }
    return plan;
}

void writeWav(const fs::path& file, const BurstPlan& plan) {
    const auto burst = std::llround(kBurstSeconds * plan.sampleRate);
    // One value per frame; each value is repeated on every channel when written.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(plan.length), 0);
    for (const std::int64_t onset : plan.onsets) {
        // Stops at plan.length, so a burst planned near the end is cut short instead of written
        // past the buffer.
        for (std::int64_t i = 0; i < burst && onset + i < plan.length; ++i) {
            // The phase restarts at each onset, so every burst begins with sin(0) = 0 and rises
            // from there.
            const double phase =
                2 * std::numbers::pi * 1000.0 * static_cast<double>(i) / plan.sampleRate;
            samples[static_cast<std::size_t>(onset + i)] =
                static_cast<std::int16_t>(std::lround(kBurstHeight * std::sin(phase)));
        }
    }
    const auto channels = static_cast<std::uint32_t>(plan.channels);
    const auto rate = static_cast<std::uint32_t>(plan.sampleRate);
    // Bytes of sample data: 485100 mono frames give 970200.
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2 * channels);
    std::string bytes = "RIFF";
    // The RIFF size counts everything after its own field: the 36 header bytes that follow plus
    // the data.
    appendLittleEndian(bytes, 36 + dataSize, 4);
    bytes += "WAVEfmt ";
    appendLittleEndian(bytes, 16, 4);
    appendLittleEndian(bytes, 1, 2);  // PCM
    appendLittleEndian(bytes, channels, 2);
    appendLittleEndian(bytes, rate, 4);
    // Bytes per second: 44100 × 2 × 1 = 88200 for mono.
    appendLittleEndian(bytes, rate * 2 * channels, 4);
    appendLittleEndian(bytes, 2 * channels, 2);
    appendLittleEndian(bytes, 16, 2);
    bytes += "data";
    appendLittleEndian(bytes, dataSize, 4);
    for (const std::int16_t sample : samples) {
        for (std::uint32_t c = 0; c < channels; ++c)
            appendLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
    }
    writeFile(file, bytes);
}

bool runFfmpeg(const std::vector<std::string>& args) {
    // -v error keeps only errors on stderr, -nostdin stops ffmpeg reading the terminal, and -y
    // overwrites outputs without asking.
    std::vector<std::string> all = {"-v", "error", "-nostdin", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    return runTool(ffmpegProgram(), all);
}

bool runMp3splt(const std::vector<std::string>& args) {
    return runTool(mp3spltProgram(), args);
}

std::vector<std::int16_t> decodeWithFfmpeg(const fs::path& file) {
    const TempFolder folder;
    const fs::path raw = folder / "decoded.raw";
    // -ac 1 downmixes to one channel and no rate is given, so the samples keep the file's own
    // rate. On failure the result is empty.
    if (!runFfmpeg({"-i", file.string(), "-ac", "1", "-f", "s16le", raw.string()}))
        return {};
    const std::string bytes = readFile(raw);
    // An odd trailing byte is dropped.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        // The bytes are joined as an unsigned 16-bit value and the cast wraps it: 0xFF, 0xFF gives
        // 65535 and then -1.
        samples[i] = static_cast<std::int16_t>(low | (high << 8));
    }
    return samples;
}

std::vector<std::int64_t> findOnsets(const std::vector<std::int16_t>& samples, int sampleRate) {
    const double threshold = kBurstHeight / 4;
    // At 44100 Hz this is 882 samples, or 20 ms; the threshold is about 4096.
    const std::int64_t quietNeeded = sampleRate / 50;
    std::vector<std::int64_t> onsets;
    // Starting already at quietNeeded lets a burst at sample 0 count as an onset.
    std::int64_t quiet = quietNeeded;  // the start counts as after silence
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) <= threshold) {
            ++quiet;
            continue;
        }
        // A 1 kHz tone drops below the threshold near each zero crossing for only a few samples,
        // far fewer than 882, so one burst yields one onset.
        if (quiet >= quietNeeded)
            onsets.push_back(static_cast<std::int64_t>(i));
        quiet = 0;
    }
    return onsets;
}

std::vector<fs::path> filesIn(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == extension)
            files.push_back(entry.path());
    }
    // Paths compare element by element, which gives name order within one folder.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace tesmoro::testing
