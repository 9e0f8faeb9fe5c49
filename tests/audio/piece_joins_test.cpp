// How `--piece` reads each kind of join that users' tools make: copies that overlap,
// copies whose decoder drops a codec delay, copies whose time stamps start near 0,
// parts encoded alone with and without a tag. A recording of tone bursts over low
// noise (as music never falls silent) is cut into ten pieces by the real tools, and in
// every piece, decoded alone as a player does, each burst must sound where the origin
// of its piece puts it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_tools.h"
#include "tests/audio/opened_files.h"
#include "tests/audio/recordings.h"
#include "tests/support/byte_files.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using testing::seconds;

constexpr int kPieces = 10;
constexpr double kPieceSeconds = 2.03;
// What the issue holds every line to; each wrong reading of these joins is off by more
// (14 ms to 365 ms) by the last piece.
constexpr double kTolerance = 0.03;
// A piece's decoder finds its feet in its first frames, and a burst cut by the piece's
// start is heard there: onsets this early are not measured.
constexpr double kSettling = 0.06;

const char* readingName(JoinReading reading) {
    switch (reading) {
        case JoinReading::First:
            return "first";
        case JoinReading::CopiedFromOneStream:
            return "copied from one stream";
        case JoinReading::OverlappingCopy:
            return "overlapping copy";
        case JoinReading::CodecDelay:
            return "codec delay";
        case JoinReading::GaplessFields:
            return "gapless fields";
        case JoinReading::EncodedOneByOne:
            return "encoded alone, tagged";
        case JoinReading::EncodedAloneEstimated:
            return "encoded alone, estimated";
        case JoinReading::Timestamps:
            return "time stamps";
        case JoinReading::NoAudio:
            return "no audio";
    }
    return "?";
}

bool runPeer(const fs::path& program, const std::vector<std::string>& args) {
    if (program.empty()) {
        ADD_FAILURE() << "the program is not installed (tools/install-deps.sh installs it)";
        return false;
    }
    const testing::TempFolder capture;
    const testing::ProcessResult result =
        testing::runProgram({program, args, fs::current_path(), capture.path()});
    EXPECT_EQ(result.exitCode, 0) << program << " failed:\n" << result.err;
    return result.exitCode == 0;
}

std::string secondsText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The nearest of `onsets` (in samples at `rate`) to `at` seconds, in seconds.
double nearestOnset(const std::vector<std::int64_t>& onsets, int rate, double at) {
    double nearest = 1e9;
    for (const std::int64_t onset : onsets) {
        const double candidate = static_cast<double>(onset) / rate;
        if (std::abs(candidate - at) < std::abs(nearest - at))
            nearest = candidate;
    }
    return nearest;
}

class PieceJoins : public ::testing::Test {
protected:
    void SetUp() override {
        const testing::BurstPlan plan = testing::burstPlan(21.0);
        const fs::path clean = m_temp / "clean.wav";
        testing::writeWav(clean, plan);
        // Noise at -34 dB under the bursts, the same on every run.
        ASSERT_TRUE(testing::runFfmpeg(
            {"-i", clean.string(), "-af", "aeval=val(0)+0.02*(2*random(0)-1)", wav().string()}));
        fs::create_directory(pieces());
    }

    fs::path wav() const { return m_temp / "whole.wav"; }
    fs::path pieces() const { return m_temp / "pieces"; }
    static double startOf(int k) { return k * kPieceSeconds; }
    fs::path piece(int k, const std::string& extension) const {
        return pieces() / ("p" + std::to_string(10 + k) + "." + extension);
    }

    fs::path encodeWhole(const std::string& name, const std::vector<std::string>& codec) {
        const fs::path whole = m_temp / name;
        std::vector<std::string> args = {"-i", wav().string()};
        args.insert(args.end(), codec.begin(), codec.end());
        args.push_back(whole.string());
        EXPECT_TRUE(testing::runFfmpeg(args));
        return whole;
    }

    // Ten pieces copied out of `whole` by ffmpeg, seeking in its input (each piece
    // starts on the frame before its time) or in its output (time stamps from near 0).
    std::vector<fs::path> copyWithFfmpeg(const fs::path& whole, bool seekInInput) {
        const std::string extension = whole.extension().string().substr(1);
        std::vector<fs::path> files;
        for (int k = 0; k < kPieces; ++k) {
            const std::string at = secondsText(startOf(k));
            const std::string length = secondsText(kPieceSeconds);
            std::vector<std::string> args;
            if (seekInInput)
                args = {"-ss", at, "-t", length, "-i", whole.string(), "-c", "copy"};
            else
                args = {"-i", whole.string(), "-ss", at, "-t", length, "-c", "copy"};
            files.push_back(piece(k, extension));
            args.push_back(files.back().string());
            EXPECT_TRUE(testing::runFfmpeg(args));
        }
        return files;
    }

    // Ten parts of the WAV, each cut by sox and then given to `encode` (input, output).
    template <typename Encode>
    std::vector<fs::path> partsEncodedAlone(const std::string& extension, Encode&& encode) {
        std::vector<fs::path> files;
        for (int k = 0; k < kPieces; ++k) {
            const fs::path part = m_temp / ("part" + std::to_string(k) + ".wav");
            EXPECT_TRUE(runPeer(TESMORO_SOX_PROGRAM,
                                {wav().string(), part.string(), "trim", secondsText(startOf(k)),
                                 secondsText(kPieceSeconds)}));
            files.push_back(piece(k, extension));
            encode(part, files.back());
        }
        return files;
    }

    // Every join read as `reading`, and every burst heard in each piece, past its
    // first kSettling, within kTolerance of a burst of the whole recording as ffmpeg
    // decodes it, at origin + its place in the piece - what the first piece plays
    // before the recording's first sample (its encoder's delay, for one). Opus decodes
    // at `rate` 48 kHz.
    void expectJoins(const fs::path& whole, const std::vector<fs::path>& files, JoinReading reading,
                     int rate = 44100) const {
        ASSERT_GE(files.size(), static_cast<std::size_t>(kPieces));
        const std::vector<PieceOrigin> origins = testing::pieceOrigins(files);
        ASSERT_EQ(origins.size(), files.size());
        EXPECT_EQ(origins[0].origin.ticks, 0);
        for (std::size_t k = 1; k < origins.size(); ++k) {
            EXPECT_STREQ(readingName(origins[k].reading), readingName(reading))
                << "join before " << files[k].filename();
        }
        const std::vector<std::int64_t> heard =
            testing::findOnsets(testing::decodeWithFfmpeg(whole), rate);
        ASSERT_FALSE(heard.empty());

        std::vector<std::vector<std::int64_t>> inPieces;
        for (const fs::path& file : files)
            inPieces.push_back(testing::findOnsets(testing::decodeWithFfmpeg(file), rate));
        // The first piece's lead: the median of its bursts' distances from the whole's.
        std::vector<double> leads;
        for (const std::int64_t onset : inPieces[0]) {
            const double local = static_cast<double>(onset) / rate;
            if (local >= kSettling)
                leads.push_back(local - nearestOnset(heard, rate, local));
        }
        ASSERT_FALSE(leads.empty());
        std::nth_element(leads.begin(), leads.begin() + static_cast<long>(leads.size() / 2),
                         leads.end());
        const double lead = leads[leads.size() / 2];

        double worst = 0;
        for (std::size_t k = 1; k < files.size(); ++k) {
            int checked = 0;
            for (const std::int64_t onset : inPieces[k]) {
                const double local = static_cast<double>(onset) / rate;
                if (local < kSettling)
                    continue;
                const double global = seconds(origins[k].origin) + local - lead;
                const double off = global - nearestOnset(heard, rate, global);
                EXPECT_NEAR(off, 0, kTolerance)
                    << files[k].filename() << " from " << seconds(origins[k].origin)
                    << " s: burst at " << local << " s in the piece";
                worst = std::max(worst, std::abs(off));
                ++checked;
            }
            if (k + 1 < files.size()) {
                EXPECT_GT(checked, 0) << "no burst heard in " << files[k].filename();
            }
        }
        RecordProperty("worst_line_ms", std::to_string(std::lround(worst * 1000)));
    }

    testing::TempFolder m_temp;
};

const std::vector<std::string> kMp3 = {"-c:a", "libmp3lame", "-b:a", "128k"};
const std::vector<std::string> kAac = {"-c:a", "aac", "-b:a", "128k"};

// Seeking in its input, ffmpeg starts each copy a frame early: the piece opens with the
// last frame of the piece before (MP3), or the piece before runs past its start (M4A).
// The shared packets are counted once.
TEST_F(PieceJoins, CountsThePacketsOfOverlappingCopiesOnce) {
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::string> codec;
    };
    const Case cases[] = {{"MP3", "whole.mp3", kMp3}, {"AAC in M4A", "whole.m4a", kAac}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(pieces());
        fs::create_directory(pieces());
        const fs::path whole = encodeWhole(c.file, c.codec);
        expectJoins(whole, copyWithFfmpeg(whole, true), JoinReading::OverlappingCopy);
    }
}

// Seeking in its output, ffmpeg starts each copy's time stamps again at 0 to 22 ms:
// they are no place in the recording, and the copies' packets add up.
TEST_F(PieceJoins, TakesNoSmallStartingTimeStampsForAPlace) {
    const fs::path whole = encodeWhole("whole.m4a", kAac);
    expectJoins(whole, copyWithFfmpeg(whole, false), JoinReading::CopiedFromOneStream);
}

// mkvmerge's pieces of an Opus or a Vorbis stream each start their time stamps at 0,
// and each piece's decoder drops its codec delay (Opus) or its first packet (Vorbis),
// as it would for a part encoded alone: the packets place them.
TEST_F(PieceJoins, PlacesMatroskaCopiesByTheirPacketsNotTheirCodecDelay) {
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::string> codec;
        int rate;
    };
    const Case cases[] = {{"Opus", "opus.mka", {"-c:a", "libopus"}, 48000},
                          {"Vorbis", "vorbis.mka", {"-c:a", "libvorbis"}, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(pieces());
        fs::create_directory(pieces());
        const fs::path whole = encodeWhole(c.file, c.codec);
        ASSERT_TRUE(
            runPeer(TESMORO_MKVMERGE_PROGRAM,
                    {"-q", "-o", (pieces() / "p.mka").string(), "--split",
                     std::to_string(std::lround(kPieceSeconds * 1000)) + "ms", whole.string()}));
        expectJoins(whole, testing::filesIn(pieces(), ".mka"), JoinReading::CodecDelay, c.rate);
    }
}

// MP3 parts encoded alone without a LAME tag (sox, lame -t) play their encoder's delay
// first and its padding last: they are placed by where their sound begins and ends.
TEST_F(PieceJoins, PlacesUntaggedMp3PartsByTheirSound) {
    const fs::path whole = encodeWhole("whole.mp3", kMp3);
    SCOPED_TRACE("sox");
    expectJoins(whole,
                partsEncodedAlone(
                    "mp3",
                    [](const fs::path& part, const fs::path& out) {
                        EXPECT_TRUE(runPeer(TESMORO_SOX_PROGRAM, {part.string(), out.string()}));
                    }),
                JoinReading::EncodedAloneEstimated);
    fs::remove_all(pieces());
    fs::create_directory(pieces());
    SCOPED_TRACE("lame -t");
    expectJoins(
        whole,
        partsEncodedAlone("mp3",
                          [](const fs::path& part, const fs::path& out) {
                              EXPECT_TRUE(runPeer(TESMORO_LAME_PROGRAM,
                                                  {"--quiet", "-t", part.string(), out.string()}));
                          }),
        JoinReading::EncodedAloneEstimated);
}

// Parts whose files say what to drop (lame's own tag) or that hold no delay at all
// (sox to FLAC or WAV) are read through their decoders: their played lengths add up.
TEST_F(PieceJoins, AddsThePlayedLengthsOfTaggedParts) {
    struct Case {
        const char* name;
        const char* extension;
        bool lame;
    };
    const Case cases[] = {{"lame with its tag", "mp3", true},
                          {"sox to FLAC", "flac", false},
                          {"sox to WAV", "wav", false}};
    const fs::path whole = encodeWhole("whole.flac", {"-c:a", "flac"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(pieces());
        fs::create_directory(pieces());
        const bool lame = c.lame;
        expectJoins(
            whole,
            partsEncodedAlone(
                c.extension,
                [lame](const fs::path& part, const fs::path& out) {
                    if (lame) {
                        EXPECT_TRUE(runPeer(TESMORO_LAME_PROGRAM,
                                            {"--quiet", part.string(), out.string()}));
                    } else {
                        EXPECT_TRUE(runPeer(TESMORO_SOX_PROGRAM, {part.string(), out.string()}));
                    }
                }),
            JoinReading::EncodedOneByOne);
    }
}

// The cut's own pieces, given back to --piece, start where the cut says they start
// playing: the readings agree with what wrote them.
TEST_F(PieceJoins, ReadsTheCutsOwnPiecesWhereTheyStart) {
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::string> codec;
    };
    const Case cases[] = {
        {"MP3", "whole.mp3", kMp3},
        {"Opus in Ogg", "whole.opus", {"-c:a", "libopus"}},
        {"Opus in Matroska", "whole.mka", {"-c:a", "libopus"}},
        {"FLAC", "whole.flac", {"-c:a", "flac"}},
        {"AAC in M4A", "whole.m4a", {"-c:a", "aac"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(pieces());
        fs::create_directory(pieces());
        AudioCutRequest request;
        request.input.path = encodeWhole(c.file, c.codec);
        request.outputStem = (pieces() / "p").string();
        request.cuts = {203, 417, 611, 833, 1021, 1249, 1430, 1655, 1847};
        const std::vector<AudioPiece> written = testing::cutAudio(request);
        ASSERT_EQ(written.size(), request.cuts.size() + 1);
        std::vector<fs::path> files;
        for (const AudioPiece& piece : written)
            files.push_back(piece.path);
        const std::vector<PieceOrigin> origins = testing::pieceOrigins(files);
        ASSERT_EQ(origins.size(), files.size());
        for (std::size_t k = 1; k < files.size(); ++k) {
            EXPECT_NEAR(seconds(origins[k].origin),
                        seconds(written[k].playsFrom) - seconds(written[0].playsFrom), 0.002)
                << files[k].filename() << " read as " << readingName(origins[k].reading);
        }
    }
}

// The user meets the readings in tesmoro-split's -v listing: each piece after the
// first names how its join was read, and the lyrics follow the sound into the parts.
TEST_F(PieceJoins, NamesEachReadingInTheVerboseListing) {
    const std::vector<fs::path> files =
        partsEncodedAlone("mp3", [](const fs::path& part, const fs::path& out) {
            EXPECT_TRUE(runPeer(TESMORO_SOX_PROGRAM, {part.string(), out.string()}));
        });
    // A line just after the start of each part but the first: 2.05 s, 4.08 s, ...
    std::string lyrics;
    for (int k = 1; k < kPieces; ++k) {
        const double at = startOf(k) + 0.02;
        lyrics += "[" + std::string(at < 10 ? "00:0" : "00:") + secondsText(at) + "]line " +
                  std::to_string(k + 1) + "\r\n";
    }
    const fs::path lrc = m_temp / "song.lrc";
    testing::writeFile(lrc, lyrics);
    std::vector<std::string> args = {"-v", "-o", (m_temp / "out").string() + "/"};
    for (const fs::path& file : files) {
        args.push_back("--piece");
        args.push_back(file.string());
    }
    args.push_back(lrc.string());
    fs::create_directory(m_temp / "out");
    const testing::TempFolder capture;
    const testing::ProcessResult result =
        testing::runProgram({TESMORO_SPLIT_AS_BUILT, args, m_temp.path(), capture.path()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (int k = 1; k < kPieces; ++k) {
        const std::string name = files[static_cast<std::size_t>(k)].string();
        const std::size_t line = result.err.find("'" + name + "' starts at ");
        ASSERT_NE(line, std::string::npos) << result.err;
        const std::string rest = result.err.substr(line, result.err.find('\n', line) - line);
        EXPECT_NE(rest.find(", encoded alone, estimated: placed where its sound begins"),
                  std::string::npos)
            << rest;
        // Each part's line lands in its own LRC piece, 20 ms after its start.
        EXPECT_EQ(testing::readFile(m_temp / "out" / ("song" + std::to_string(k + 1) + ".lrc")),
                  "[00:00.02]line " + std::to_string(k + 1) + "\r\n")
            << "part " << k + 1;
    }
}

}  // namespace
}  // namespace tesmoro
