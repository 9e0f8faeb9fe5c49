// Where audio pieces start playing in the whole recording, checked against the sound:
// a recording of tone bursts is cut the ways users cut recordings (stream-copy
// splitters at fixed times and at silences, parts encoded one by one), and in every
// piece, as ffmpeg decodes it alone, each burst must sound where the origin puts it.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_tools.h"
#include "engine/job_failure.h"
#include "tests/audio/opened_files.h"
#include "tests/audio/recordings.h"
#include "tests/support/byte_files.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using testing::BurstPlan;
using testing::seconds;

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
            return "encoded one by one";
        case JoinReading::EncodedAloneEstimated:
            return "encoded alone, estimated";
        case JoinReading::Timestamps:
            return "time stamps";
        case JoinReading::NoAudio:
            return "no audio";
    }
    return "?";
}

class PieceOrigins : public ::testing::Test {
protected:
    void SetUp() override {
        m_plan = testing::burstPlan(11.0);
        testing::writeWav(wav(), m_plan);
        fs::create_directory(m_temp / "pieces");
    }

    fs::path wav() const { return m_temp / "whole.wav"; }
    fs::path pieces() const { return m_temp / "pieces"; }

    // The recording encoded whole with `codec` options into whole.`extension`.
    fs::path encodeWhole(const std::string& extension, const std::vector<std::string>& codec) {
        const fs::path whole = m_temp / ("whole." + extension);
        std::vector<std::string> args = {"-i", wav().string()};
        args.insert(args.end(), codec.begin(), codec.end());
        args.push_back(whole.string());
        EXPECT_TRUE(testing::runFfmpeg(args));
        return whole;
    }

    // The WAV's samples [from, to) encoded alone into pieces/pNN.`extension`.
    std::vector<fs::path> encodeOneByOne(const std::string& extension,
                                         const std::vector<std::string>& codec,
                                         const std::vector<std::int64_t>& cuts) {
        std::vector<std::int64_t> bounds = {0};
        bounds.insert(bounds.end(), cuts.begin(), cuts.end());
        bounds.push_back(m_plan.length);
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            // Each part starts its own time line, as an editor's export does.
            const std::string trim = "atrim=start_sample=" + std::to_string(bounds[k]) +
                                     ":end_sample=" + std::to_string(bounds[k + 1]) +
                                     ",asetpts=PTS-STARTPTS";
            std::vector<std::string> args = {"-i", wav().string(), "-af", trim};
            args.insert(args.end(), codec.begin(), codec.end());
            args.push_back((pieces() / ("p" + std::to_string(10 + k) + "." + extension)).string());
            EXPECT_TRUE(testing::runFfmpeg(args));
        }
        return testing::filesIn(pieces(), "." + extension);
    }

    std::vector<fs::path> segmentCopy(const fs::path& whole, const std::string& seconds,
                                      const std::vector<std::string>& extra = {}) {
        const std::string extension = whole.extension().string();
        std::vector<std::string> args = {"-i",    whole.string(), "-f",  "segment", "-segment_time",
                                         seconds, "-c",           "copy"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back((pieces() / ("p%02d" + extension)).string());
        EXPECT_TRUE(testing::runFfmpeg(args));
        return testing::filesIn(pieces(), extension);
    }

    std::vector<fs::path> mp3splt(const fs::path& whole, const std::vector<std::string>& mode) {
        std::vector<std::string> args = {"-q", "-d", pieces().string(), "-o", "p@n2"};
        args.insert(args.end(), mode.begin(), mode.end());
        args.push_back(whole.string());
        EXPECT_TRUE(testing::runMp3splt(args));
        return testing::filesIn(pieces(), ".mp3");
    }

    std::int64_t samplesAt(double secondsIn) const {
        return std::llround(secondsIn * m_plan.sampleRate);
    }

    // Every burst heard in piece k (past its first 30 ms, where a copied piece's
    // decoder is still finding its feet) is at origin(k) + its place in the piece -
    // `lead`, within `tolerance` seconds of a burst of `whole` as ffmpeg decodes it.
    // `lead` is what the first piece plays before the whole recording's first sample.
    void expectBurstsInStep(const fs::path& whole, const std::vector<fs::path>& files,
                            const std::vector<PieceOrigin>& origins, int sampleRate, double lead,
                            double tolerance) const {
        const std::vector<std::int64_t> heard =
            testing::findOnsets(testing::decodeWithFfmpeg(whole), sampleRate);
        ASSERT_FALSE(heard.empty());
        ASSERT_EQ(origins.size(), files.size());
        for (std::size_t k = 0; k < files.size(); ++k) {
            SCOPED_TRACE("piece " + std::to_string(k + 1) + " " + files[k].filename().string() +
                         " from " + std::to_string(seconds(origins[k].origin)) + " s (" +
                         readingName(origins[k].reading) + ")");
            const std::vector<std::int64_t> inPiece =
                testing::findOnsets(testing::decodeWithFfmpeg(files[k]), sampleRate);
            int checked = 0;
            for (const std::int64_t onset : inPiece) {
                const double local = static_cast<double>(onset) / sampleRate;
                if (local < 0.03)
                    continue;
                const double global = seconds(origins[k].origin) + local - lead;
                double nearest = 1e9;
                for (const std::int64_t reference : heard) {
                    const double at = static_cast<double>(reference) / sampleRate;
                    if (std::abs(at - global) < std::abs(nearest - global))
                        nearest = at;
                }
                EXPECT_NEAR(global, nearest, tolerance)
                    << "burst at " << local << " s in the piece";
                ++checked;
            }
            EXPECT_GT(checked, 0) << "no burst heard in the piece";
        }
    }

    // The pieces' origins: every join read as `reading`, every burst in step.
    void expectOrigins(const fs::path& whole, const std::vector<fs::path>& files,
                       JoinReading reading, double lead = 0, int decodedRate = 44100) const {
        ASSERT_GE(files.size(), 3u) << "the cut made too few pieces";
        const std::vector<PieceOrigin> origins = testing::pieceOrigins(files);
        ASSERT_EQ(origins.size(), files.size());
        EXPECT_EQ(origins[0].origin.ticks, 0);
        EXPECT_EQ(origins[0].reading, JoinReading::First);
        for (std::size_t k = 1; k < origins.size(); ++k)
            EXPECT_STREQ(readingName(origins[k].reading), readingName(reading)) << "join " << k;
        expectBurstsInStep(whole, files, origins, decodedRate, lead, kTolerance);
    }

    // Far below the 12 ms to 93 ms that a join read the wrong way is off by, and above
    // what finding a burst's first loud sample after a lossy codec can miss by.
    static constexpr double kTolerance = 0.004;

    testing::TempFolder m_temp;
    BurstPlan m_plan;
};

const std::vector<std::string> kMp3 = {"-c:a", "libmp3lame", "-b:a", "128k"};
const std::vector<std::string> kAac = {"-c:a", "aac", "-b:a", "128k"};

struct FormatCase {
    const char* name;
    const char* extension;
    std::vector<std::string> codec;
};

TEST_F(PieceOrigins, AddsPacketsOfMp3PiecesFromTheSegmentMuxer) {
    const fs::path whole = encodeWhole("mp3", kMp3);
    expectOrigins(whole, segmentCopy(whole, "2.5"), JoinReading::CopiedFromOneStream);
}

TEST_F(PieceOrigins, AddsPacketsOfMp3PiecesCutByMp3spltAtFixedTimes) {
    const fs::path whole = encodeWhole("mp3", kMp3);
    expectOrigins(whole, mp3splt(whole, {"-t", "0.02.50"}), JoinReading::CopiedFromOneStream);
}

TEST_F(PieceOrigins, AddsPacketsOfMp3PiecesCutByMp3spltAtSilences) {
    const fs::path whole = encodeWhole("mp3", kMp3);
    expectOrigins(whole, mp3splt(whole, {"-t", "0.02.50", "-a", "-p", "gap=1,th=-30"}),
                  JoinReading::CopiedFromOneStream);
}

// The segment muxer moves the time stamps so that none is negative, and the first
// piece loses the edit that skipped the encoder's priming: it plays FFmpeg's AAC
// encoder's 1024 priming samples first, and every later piece, placed by its time
// stamps, lines up with that.
TEST_F(PieceOrigins, ReadsTheTimeStampsOfM4aPiecesFromTheSegmentMuxer) {
    const fs::path whole = encodeWhole("m4a", kAac);
    expectOrigins(whole, segmentCopy(whole, "2.5"), JoinReading::Timestamps,
                  1024.0 / m_plan.sampleRate);
}

// The segment muxer's pieces of a FLAC stream (whose frames number their samples), of
// a Matroska stream and of an Ogg Opus stream keep their time stamps.
TEST_F(PieceOrigins, ReadsTheTimeStampsOfOtherPiecesFromTheSegmentMuxer) {
    const FormatCase cases[] = {
        {"FLAC", "flac", {"-c:a", "flac"}},
        {"MP3 in Matroska", "mka", kMp3},
        {"Opus in Ogg", "opus", {"-c:a", "libopus"}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(pieces());
        fs::create_directory(pieces());
        const fs::path whole = encodeWhole(c.extension, c.codec);
        expectOrigins(whole, segmentCopy(whole, "2.5"), JoinReading::Timestamps, 0,
                      c.extension == std::string("opus") ? 48000 : 44100);
    }
}

// Pieces of an M4A stream whose time stamps the segment muxer started again at 0 still
// show that they were copied: an AAC encoder primes its first frame, and these pieces'
// decoders drop nothing. Their packets add up, and they line up with the first piece's
// lead as above.
TEST_F(PieceOrigins, AddsPacketsOfM4aPiecesWithTimeStampsFromZero) {
    const fs::path whole = encodeWhole("m4a", kAac);
    expectOrigins(whole, segmentCopy(whole, "2.5", {"-reset_timestamps", "1"}),
                  JoinReading::CopiedFromOneStream, 1024.0 / m_plan.sampleRate);
}

TEST_F(PieceOrigins, AddsDecodedLengthsOfMp3PartsEncodedOneByOne) {
    const fs::path whole = encodeWhole("mp3", kMp3);
    expectOrigins(whole,
                  encodeOneByOne("mp3", kMp3, {samplesAt(2.5), samplesAt(5.31), samplesAt(8.02)}),
                  JoinReading::EncodedOneByOne);
}

TEST_F(PieceOrigins, AddsDecodedLengthsOfAacPartsEncodedOneByOne) {
    const fs::path whole = encodeWhole("m4a", kAac);
    expectOrigins(whole,
                  encodeOneByOne("m4a", kAac, {samplesAt(2.5), samplesAt(5.31), samplesAt(8.02)}),
                  JoinReading::EncodedOneByOne);
}

// Parts encoded one by one start exactly where the recording was cut, whatever the
// codec's delay and padding: their played lengths add up to the cut, to the sample.
TEST_F(PieceOrigins, PlacesPartsEncodedOneByOneAtTheirCuts) {
    const FormatCase cases[] = {
        {"MP3 at a constant bit rate", "mp3", kMp3},
        {"MP3 at a variable bit rate", "mp3", {"-c:a", "libmp3lame", "-q:a", "4"}},
        {"AAC in M4A", "m4a", kAac},
        {"AAC in M4B", "m4b", {"-c:a", "aac", "-f", "ipod"}},
        {"Vorbis in Ogg", "ogg", {"-c:a", "libvorbis"}},
        {"Opus in Ogg", "opus", {"-c:a", "libopus"}},
        {"FLAC", "flac", {"-c:a", "flac"}},
        {"WAV", "wav", {"-c:a", "pcm_s16le"}},
    };
    const std::vector<double> cuts = {2.5, 5.31, 8.02};
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(pieces());
        fs::create_directory(pieces());
        std::vector<std::int64_t> cutSamples;
        for (const double cut : cuts)
            cutSamples.push_back(samplesAt(cut));
        const std::vector<fs::path> files = encodeOneByOne(c.extension, c.codec, cutSamples);
        ASSERT_EQ(files.size(), cuts.size() + 1);
        const std::vector<PieceOrigin> origins = testing::pieceOrigins(files);
        ASSERT_EQ(origins.size(), files.size());
        for (std::size_t k = 1; k < origins.size(); ++k) {
            EXPECT_STREQ(readingName(origins[k].reading),
                         readingName(JoinReading::EncodedOneByOne));
            EXPECT_NEAR(seconds(origins[k].origin), cuts[k - 1], 1.0 / 44100) << "piece " << k + 1;
        }
    }
}

// A piece's length is what its decoder puts out, never what a header says: a VBR MP3
// written without its Xing header states a length worked out from its first frame's
// bit rate, and gives no encoder delay or padding to drop either. Such parts play their
// encoder's delay first, so each starts playing on its cut, counted from the first
// part's first played sample; the silence at these joins leaves the padding to be
// estimated, within a frame.
TEST_F(PieceOrigins, TakesLengthsFromDecodingNotFromHeaders) {
    const std::vector<double> cuts = {2.5, 5.31, 8.02};
    const std::vector<fs::path> files =
        encodeOneByOne("mp3", {"-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0"},
                       {samplesAt(cuts[0]), samplesAt(cuts[1]), samplesAt(cuts[2])});
    const std::vector<PieceOrigin> origins = testing::pieceOrigins(files);
    ASSERT_EQ(origins.size(), files.size());
    for (std::size_t k = 1; k < files.size(); ++k) {
        EXPECT_STREQ(readingName(origins[k].reading),
                     readingName(JoinReading::EncodedAloneEstimated));
        EXPECT_NEAR(seconds(origins[k].origin), cuts[k - 1], 1152.0 / 2 / 44100 * k)
            << "piece " << k + 1;
    }
}

// A piece that holds no audio FFmpeg can read lasts no time: it starts where the piece
// after it starts, or where the last piece with audio ends, and the joins between the
// pieces with audio are read as if it were not there.
TEST_F(PieceOrigins, GivesAPieceWithoutAudioNoTime) {
    const fs::path whole = encodeWhole("mp3", kMp3);
    const std::vector<fs::path> files = segmentCopy(whole, "2.5");
    ASSERT_GE(files.size(), 3u);
    const std::vector<PieceOrigin> plain = testing::pieceOrigins(files);
    const double wholeLength = static_cast<double>(m_plan.length) / m_plan.sampleRate;
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::string> make;
    };
    const std::string silence = "anullsrc=r=44100:cl=mono";
    const Case cases[] = {
        // FFmpeg's MP3 reader refuses these two ("Invalid argument").
        {"an MP3 of an ID3 tag and an Info frame",
         "tags.mp3",
         {"-f", "lavfi", "-i", silence, "-t", "0", "-c:a", "libmp3lame"}},
        {"an MP3 of one frame after its Info frame",
         "one.mp3",
         {"-f", "lavfi", "-i", "sine=r=44100", "-frames:a", "1", "-ac", "1", "-c:a", "libmp3lame"}},
        {"a WAV of no samples", "none.wav", {"-f", "lavfi", "-i", silence, "-t", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path empty = m_temp / c.file;
        std::vector<std::string> args = c.make;
        args.push_back(empty.string());
        ASSERT_TRUE(testing::runFfmpeg(args));
        // One after the first piece and one at the end.
        std::vector<fs::path> withEmpty = files;
        withEmpty.insert(withEmpty.begin() + 1, empty);
        withEmpty.push_back(empty);

        const std::vector<PieceOrigin> origins = testing::pieceOrigins(withEmpty);

        ASSERT_EQ(origins.size(), files.size() + 2);
        EXPECT_STREQ(readingName(origins[1].reading), readingName(JoinReading::NoAudio));
        EXPECT_DOUBLE_EQ(seconds(origins[1].origin), seconds(plain[1].origin));
        for (std::size_t k = 0; k < files.size(); ++k) {
            EXPECT_STREQ(readingName(origins[k == 0 ? 0 : k + 1].reading),
                         readingName(plain[k].reading));
            EXPECT_DOUBLE_EQ(seconds(origins[k == 0 ? 0 : k + 1].origin), seconds(plain[k].origin));
        }
        EXPECT_STREQ(readingName(origins.back().reading), readingName(JoinReading::NoAudio));
        // The end of the recording, give or take the encoder's padding.
        EXPECT_NEAR(seconds(origins.back().origin), wholeLength, 0.06);
    }
}

// Only an MP3 too short for FFmpeg's reader passes for empty: tags before bytes that
// are no frame are still a piece that cannot be read.
TEST_F(PieceOrigins, FailsOnAnId3TagBeforeBytesThatAreNoFrame) {
    const fs::path whole = encodeWhole("mp3", kMp3);
    const fs::path junk = m_temp / "junk.mp3";
    testing::writeFile(junk, std::string("ID3\x04\0\0\0\0\0\0", 10) + "no frame here");
    try {
        testing::pieceOrigins({whole, junk});
        ADD_FAILURE() << "no failure";
    } catch (const JobFailure& failure) {
        EXPECT_EQ(failure.facts().kind, FailureKind::ReadAudio);
        EXPECT_EQ(failure.facts().path, junk.string());
    }
}

}  // namespace
}  // namespace tesmoro
