// Cutting a recording into pieces with the audio module, checked on the files: a
// recording of tone bursts in each container and codec is cut, and every piece, as
// ffmpeg decodes it alone, must play from near its planned cut and sound each burst
// where the piece's reported start puts it. Tags, covers and track numbers are read
// back with ffprobe; refusals and failures must leave no half-written piece behind.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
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
using testing::seconds;
using testing::TempFolder;

// A recording's form: how ffmpeg encodes it, the rate ffmpeg decodes it at, and how
// late after its planned cut a piece may start playing (one packet at most: 50 ms,
// but FLAC's frames of 4608 samples are longer).
struct Format {
    // Shown as the case's name in the test report and used to pick a format by name.
    const char* name;
    const char* extension;
    // ffmpeg output options; encode places them after the WAV input and any extra options, just
    // before the output file.
    std::vector<std::string> codec;
    // Sample rate that ffmpeg's decoded samples are counted at when onsets are turned into
    // seconds; Opus decodes at 48000, all others at 44100.
    int decodedRate;
    // In seconds. For FLAC, 4608 / 44100 is about 0.1045 s, one frame; WAV pieces must start no
    // later than their planned cut.
    double latestStart;
};

// Cases show by name in the test report.
void PrintTo(const Format& format, std::ostream* out) {
    *out << format.name;
}

const std::vector<Format>& formats() {
    // Built once on first call and shared by the parameterised suite and formatNamed.
    static const std::vector<Format> all = {
        {"Mp3Cbr", "mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, 0.050},
        {"Mp3Vbr", "mp3", {"-c:a", "libmp3lame", "-q:a", "4"}, 44100, 0.050},
        {"Mp3WithoutLameHeader",
         "mp3",
         {"-c:a", "libmp3lame", "-b:a", "96k", "-write_xing", "0"},
         44100,
         0.050},
        {"AacInM4a", "m4a", {"-c:a", "aac", "-b:a", "96k"}, 44100, 0.050},
        {"AacInM4b", "m4b", {"-c:a", "aac", "-b:a", "64k"}, 44100, 0.050},
        {"VorbisInOgg", "ogg", {"-c:a", "libvorbis", "-q:a", "3"}, 44100, 0.050},
        {"OpusInOgg", "opus", {"-c:a", "libopus", "-b:a", "64k"}, 48000, 0.050},
        {"VorbisInMka", "mka", {"-c:a", "libvorbis", "-q:a", "3"}, 44100, 0.050},
        {"Flac", "flac", {"-c:a", "flac"}, 44100, 4608.0 / 44100},
        {"Wav", "wav", {"-c:a", "pcm_s16le"}, 44100, 0.0},
    };
    return all;
}

fs::path ffprobeProgram() {
    // ffprobe is looked for in the same folder as the ffmpeg the tests run.
    return testing::ffmpegProgram().parent_path() / "ffprobe";
}

// ffprobe's answer for `file`, one "key=value" a line.
std::string probe(const fs::path& file, const std::vector<std::string>& entries) {
    const TempFolder capture;
    std::vector<std::string> args = {"-v", "error"};
    args.insert(args.end(), entries.begin(), entries.end());
    args.push_back(file.string());
    const testing::ProcessResult result =
        testing::runProgram({ffprobeProgram(), args, fs::current_path(), capture.path()});
    // EXPECT rather than ASSERT, so a failing probe still returns whatever it printed and the
    // caller's own checks report what is missing.
    EXPECT_EQ(result.exitCode, 0) << "ffprobe " << file << ":\n" << result.err;
    return result.out;
}

// The tags of a file and of its streams together, keys in lower case.
std::map<std::string, std::string> tagsOf(const fs::path& file) {
    std::map<std::string, std::string> tags;
    std::istringstream lines(
        probe(file, {"-show_entries", "format_tags:stream_tags", "-of", "flat"}));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tag = line.find(".tags.");
        const std::size_t equals = line.find('=');
        // Lines that are not tags, or that have no value, are skipped.
        if (tag == std::string::npos || equals == std::string::npos)
            continue;
        // The key is the text between ".tags." (6 characters) and the first '='. For
        // format.tags.TITLE="Bursts" that is TITLE, lower-cased below to title.
        std::string key = line.substr(tag + 6, equals - tag - 6);
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(equals + 1);
        // Strips the surrounding quotes the flat writer adds, so "Bursts" becomes Bursts. A stream
        // tag read later replaces a format tag with the same key.
        if (value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.size() - 2);
        tags[key] = value;
    }
    return tags;
}

int picturesIn(const fs::path& file) {
    std::istringstream lines(
        probe(file, {"-show_entries", "stream_disposition=attached_pic", "-of", "csv=p=0"}));
    int pictures = 0;
    for (std::string line; std::getline(lines, line);)
        pictures += line == "1" ? 1 : 0;
    return pictures;
}

// Standard base64 with '=' padding: each 3 input bytes become 4 digits.
std::string base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // For a trailing group of 1 byte, only the first 12 bits are real, giving 2 digits and "==";
    // for 2 bytes, 3 digits and "=".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
                              << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return text;
}

// A FLAC picture block holding `png`, as Ogg's METADATA_BLOCK_PICTURE comment carries it.
std::string pictureBlock(const std::string& png) {
    std::string block;
    // Appends `value` as a 4-byte big-endian number; 9 becomes the bytes 00 00 00 09.
    const auto number = [&](std::size_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            block += static_cast<char>((value >> shift) & 0xFF);
    };
    // Picture type 3 (the front cover in FLAC's picture layout), then the MIME type's length, 9
    // for "image/png".
    number(3);
    number(9);
    block += "image/png";
    // Zero-length description, then width, height, colour depth and colour count all left as 0,
    // then the length of the PNG data that follows.
    number(0);
    for (int i = 0; i < 4; ++i)
        number(0);
    number(png.size());
    block += png;
    return block;
}

// Fixture shared by every test. Each test gets its own m_temp holding bursts.wav, written from a
// 10 s burst plan, and an empty out/ folder where the pieces go.
class AudioCut : public ::testing::Test {
protected:
    void SetUp() override {
        m_plan = testing::burstPlan(10.0);
        testing::writeWav(wav(), m_plan);
        fs::create_directory(out());
    }

    fs::path wav() const { return m_temp / "bursts.wav"; }
    fs::path out() const { return m_temp / "out"; }
    // The pieces are named from this stem as out/part1.<ext>, out/part2.<ext>, and so on, as the
    // tests check.
    std::string stem() const { return (out() / "part").string(); }

    // The bursts encoded as `format` into `name`.`extension`, with `extra` options.
    fs::path encode(const Format& format, const std::string& name = "whole",
                    const std::vector<std::string>& extra = {}) {
        const fs::path file = m_temp / (name + "." + format.extension);
        std::vector<std::string> args = {"-i", wav().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), format.codec.begin(), format.codec.end());
        args.push_back(file.string());
        EXPECT_TRUE(testing::runFfmpeg(args));
        return file;
    }

    AudioCutRequest everyThreeSeconds(const fs::path& input) const {
        // fixedLength is in hundredths of a second, so 300 means pieces of 3 s; no listed cuts are
        // set.
        AudioCutRequest request;
        request.input.path = input;
        request.outputStem = stem();
        request.fixedLength = 300;
        return request;
    }

    std::vector<AudioPiece> cut(const AudioCutRequest& request,
                                const ProgressCallback& progress = nullptr) {
        // A JobFailure, or any other exception, propagates from here; cutFailure catches only
        // JobFailure.
        return testing::cutAudio(request, progress);
    }

    // Runs the cut expecting a failure, and gives its facts.
    FailureFacts cutFailure(const AudioCutRequest& request,
                            const ProgressCallback& progress = nullptr) {
        // Any exception other than JobFailure escapes and fails the test as thrown.
        try {
            cut(request, progress);
        } catch (const JobFailure& failure) {
            return failure.facts();
        }
        // Default facts are returned after recording the failure, so the caller's checks still run
        // and report what differs.
        ADD_FAILURE() << "the cut did not fail";
        return {};
    }

    std::set<std::string> outNames() const { return testing::entryNames(out()); }

    // Every burst heard in a piece (past its first 30 ms, where a copied piece's
    // decoder finds its feet) sounds at the piece's start + its place in the piece,
    // within 30 ms of a burst of the whole recording as ffmpeg decodes it; and every
    // burst of the whole well inside a piece is heard there.
    void expectBurstsInStep(const fs::path& whole, const std::vector<AudioPiece>& pieces,
                            int rate) const {
        // Onset times of the whole recording in seconds, used as the reference every piece is
        // compared with.
        std::vector<double> wholeBursts;
        for (const std::int64_t onset :
             testing::findOnsets(testing::decodeWithFfmpeg(whole), rate)) {
            wholeBursts.push_back(static_cast<double>(onset) / rate);
        }
        // Ten or more onsets are required so that an empty or badly decoded whole cannot pass the
        // comparisons vacuously.
        ASSERT_GE(wholeBursts.size(), 10u);
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            SCOPED_TRACE("piece " + std::to_string(k + 1));
            // Each piece is decoded on its own, so any wrong start or leftover encoder delay shows
            // up as a shift.
            const std::vector<std::int16_t> samples = testing::decodeWithFfmpeg(pieces[k].path);
            // playsFrom is the piece's reported start in the whole recording; each onset heard in
            // the piece is mapped back into the whole by adding it.
            const double start = seconds(pieces[k].playsFrom);
            const double length = static_cast<double>(samples.size()) / rate;
            std::vector<double> heard;
            for (const std::int64_t onset : testing::findOnsets(samples, rate)) {
                const double inPiece = static_cast<double>(onset) / rate;
                if (inPiece < 0.03)
                    continue;
                heard.push_back(start + inPiece);
                // nearest keeps the signed gap to the closest whole burst. The 1e9 start is
                // replaced by the first burst compared.
                double nearest = 1e9;
                for (const double burst : wholeBursts)
                    nearest = std::abs(burst - heard.back()) < std::abs(nearest)
                                  ? burst - heard.back()
                                  : nearest;
                EXPECT_LE(std::abs(nearest), 0.030)
                    << "a burst at " << inPiece << " s in the piece";
            }
            for (const double burst : wholeBursts) {
                // Bursts within 50 ms after the piece's start or in its last 200 ms are not
                // required, since they may be cut off at either edge.
                if (burst < start + 0.05 || burst > start + length - 0.2)
                    continue;
                bool found = false;
                for (const double at : heard)
                    found = found || std::abs(at - burst) <= 0.030;
                EXPECT_TRUE(found) << "the burst at " << burst << " s is not heard in the piece";
            }
        }
    }

    // Constructed for each test before SetUp runs, so no test sees another's files.
    TempFolder m_temp;
    testing::BurstPlan m_plan;
};

// Runs the same cut test once per entry of formats().
class AudioCutFormats : public AudioCut, public ::testing::WithParamInterface<Format> {};

TEST_P(AudioCutFormats, PiecesPlayFromTheirCutsWithEveryBurstInStep) {
    const Format& format = GetParam();
    const fs::path whole = encode(format);
    // Kept to prove below that cutting leaves the input's bytes untouched.
    const std::string wholeBytes = testing::readFile(whole);

    const std::vector<AudioPiece> pieces = cut(everyThreeSeconds(whole));

    // 10 s in pieces of 3 s: four pieces, named as the LRC pieces are, nothing else left.
    ASSERT_EQ(pieces.size(), 4u);
    // Names must be part1 to part4 with the input's extension, and out/ must hold nothing else: no
    // temporary or extra files.
    std::set<std::string> expectedNames;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::string name = "part" + std::to_string(k + 1) + "." + format.extension;
        EXPECT_EQ(pieces[k].path, out() / name);
        expectedNames.insert(name);
    }
    EXPECT_EQ(outNames(), expectedNames);
    EXPECT_EQ(testing::readFile(whole), wholeBytes);

    // The first piece starts exactly at tick 0, whatever the codec.
    EXPECT_EQ(pieces[0].playsFrom.ticks, 0);
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        SCOPED_TRACE("piece " + std::to_string(k + 1));
        // How far piece k starts after its planned cut at 3k seconds. A piece may start up to 50
        // ms early, and no later than the format's latestStart.
        const double late = seconds(pieces[k].playsFrom) - 3.0 * static_cast<double>(k);
        EXPECT_GE(late, -0.050);
        EXPECT_LE(late, std::max(format.latestStart, 0.0));
    }
    expectBurstsInStep(whole, pieces, format.decodedRate);
}

// The lambda names each instance after the format, such as
// EachContainer/AudioCutFormats.PiecesPlay…/Flac.
INSTANTIATE_TEST_SUITE_P(EachContainer, AudioCutFormats, ::testing::ValuesIn(formats()),
                         [](const auto& test) { return std::string(test.param.name); });

const Format& formatNamed(std::string_view name) {
    for (const Format& format : formats()) {
        if (format.name == name)
            return format;
    }
    // An unknown name is a mistake in the test itself, so it throws instead of returning a default
    // format.
    throw std::logic_error("no such format");
}

TEST_F(AudioCut, CutsPcmAtTheVerySampleOfEachListedTime) {
    const fs::path whole = encode(formatNamed("Wav"));
    AudioCutRequest request = everyThreeSeconds(whole);
    // Setting fixedLength to 0 leaves only the listed cuts, in hundredths: 1.23 s, 4.77 s and 8.15
    // s.
    request.fixedLength = 0;
    request.cuts = {123, 477, 815};

    const std::vector<AudioPiece> pieces = cut(request);

    ASSERT_EQ(pieces.size(), 4u);
    // Planned starts in hundredths of a second; piece 1 always starts at 0.
    const std::int64_t starts[] = {0, 123, 477, 815};
    std::int64_t samples = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        SCOPED_TRACE("piece " + std::to_string(k + 1));
        // Cross-multiplied, so that ticks / perSecond == start / 100 is checked without rounding.
        // At 44100 ticks a second, 123 hundredths must be exactly 54243 ticks.
        EXPECT_EQ(pieces[k].playsFrom.ticks * 100, starts[k] * pieces[k].playsFrom.perSecond);
        samples += static_cast<std::int64_t>(testing::decodeWithFfmpeg(pieces[k].path).size());
    }
    // Not a sample lost or doubled at the joins.
    EXPECT_EQ(samples, m_plan.length);
    // The WAV is encoded from the same plan, so it decodes at 44100.
    expectBurstsInStep(whole, pieces, 44100);
}

TEST_F(AudioCut, CutsAtListedTimesAndNotPastTheEnd) {
    const fs::path whole = encode(formatNamed("Mp3Vbr"));
    AudioCutRequest request = everyThreeSeconds(whole);
    request.fixedLength = 0;
    // Cuts at 2.5 s, 7.25 s, 12 s and 15 s.
    request.cuts = {250, 725, 1200, 1500};

    const std::vector<AudioPiece> pieces = cut(request);

    // The cuts at 12 s and 15 s lie past the recording's end: three pieces.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(outNames(), (std::set<std::string>{"part1.mp3", "part2.mp3", "part3.mp3"}));
    // MP3 pieces may start off the listed time by up to one 50 ms packet, so the match is near,
    // not exact.
    EXPECT_NEAR(seconds(pieces[1].playsFrom), 2.50, 0.050);
    EXPECT_NEAR(seconds(pieces[2].playsFrom), 7.25, 0.050);
    expectBurstsInStep(whole, pieces, 44100);
}

TEST_F(AudioCut, AFixedLengthThatEndsWithTheRecordingLeavesNoEmptyPiece) {
    // 10 s in pieces of 5 s, and of 2.5 s: the last cut falls at the very end, where
    // only the encoder's padding lies.
    const fs::path whole = encode(formatNamed("Mp3Cbr"));
    // 500 hundredths gives 2 pieces and 250 gives 4. In both, the final cut lands at 10 s, and no
    // fifth or third piece may be made from the padding.
    for (const auto& [length, count] : {std::pair{500, 2u}, std::pair{250, 4u}}) {
        SCOPED_TRACE(length);
        // out/ is emptied each round, so names left by the previous length are not counted.
        fs::remove_all(out());
        fs::create_directory(out());
        AudioCutRequest request = everyThreeSeconds(whole);
        request.fixedLength = length;
        EXPECT_EQ(cut(request).size(), count);
        EXPECT_EQ(outNames().size(), count);
    }
}

// One tag test case: its report name, the name of the Format it uses, and whether a cover picture
// is embedded.
struct TagCase {
    const char* name;
    const char* format;
    bool cover;
};

void PrintTo(const TagCase& tagCase, std::ostream* out) {
    *out << tagCase.name;
}

class AudioCutTags : public AudioCut, public ::testing::WithParamInterface<TagCase> {};

TEST_P(AudioCutTags, CopiesTagsAndCoverAndNumbersEachPiece) {
    const TagCase& tagCase = GetParam();
    const Format& format = formatNamed(tagCase.format);
    const fs::path cover = m_temp / "cover.png";
    // A one-frame 32x32 PNG made by ffmpeg's test source to serve as the cover.
    ASSERT_TRUE(testing::runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=s=32x32:d=1", "-frames:v", "1", cover.string()}));
    std::vector<std::string> extra = {"-metadata", "title=Bursts", "-metadata", "artist=Tester",
                                      "-metadata", "album=Tones",  "-metadata", "track=7/9"};
    const std::string_view extension = format.extension;
    // How the cover is embedded depends on the container, so the ffmpeg options are chosen by
    // extension.
    if (tagCase.cover && extension == "mka") {
        // Matroska attaches the picture as a file.
        extra.insert(extra.end(),
                     {"-attach", cover.string(), "-metadata:s:t", "mimetype=image/png"});
    } else if (tagCase.cover && extension == "ogg") {
        // Ogg Vorbis carries the cover as a base64 FLAC picture block in the audio stream's
        // METADATA_BLOCK_PICTURE comment.
        extra.insert(extra.end(),
                     {"-metadata:s:a",
                      "METADATA_BLOCK_PICTURE=" + base64(pictureBlock(testing::readFile(cover)))});
    } else if (tagCase.cover) {
        // For other containers the cover is a second input mapped as a video stream marked
        // attached_pic. extra is rebuilt because encode puts it after the WAV's -i: the cover's -i
        // and the maps come first, then the tags, so ffmpeg applies the tags to the output.
        extra = {"-i",   cover.string(), "-map",           "0:a",         "-map", "1:v",
                 "-c:v", "copy",         "-disposition:v", "attached_pic"};
        extra.insert(extra.end(), {"-metadata", "title=Bursts", "-metadata", "artist=Tester",
                                   "-metadata", "album=Tones", "-metadata", "track=7/9"});
    }
    const fs::path whole = encode(format, "whole", extra);
    // Checks that the source itself holds exactly the expected number of pictures before its
    // pieces are judged.
    ASSERT_EQ(picturesIn(whole), tagCase.cover ? 1 : 0);

    const std::vector<AudioPiece> pieces = cut(everyThreeSeconds(whole));

    ASSERT_EQ(pieces.size(), 4u);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        SCOPED_TRACE("piece " + std::to_string(k + 1));
        std::map<std::string, std::string> tags = tagsOf(pieces[k].path);
        EXPECT_EQ(tags["title"], "Bursts");
        EXPECT_EQ(tags["artist"], "Tester");
        EXPECT_EQ(tags["album"], "Tones");
        // The source's 7/9 must be replaced by each piece's own number out of the 4 pieces.
        EXPECT_EQ(tags["track"], std::to_string(k + 1) + "/4");
        EXPECT_EQ(picturesIn(pieces[k].path), tagCase.cover ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachTagKind, AudioCutTags,
    ::testing::Values(TagCase{"Mp3", "Mp3Cbr", true}, TagCase{"M4a", "AacInM4a", true},
                      TagCase{"Flac", "Flac", true}, TagCase{"Ogg", "VorbisInOgg", true},
                      TagCase{"Opus", "OpusInOgg", false}, TagCase{"Mka", "VorbisInMka", true},
                      TagCase{"Wav", "Wav", false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(AudioCut, NumbersTracksByTheRealCountWhenTheHeaderMisjudgesTheLength) {
    // A VBR MP3 without a Xing header whose first frames are silence: FFmpeg takes their
    // low bit rate for the whole file's and estimates it far longer than its 10 s.
    const fs::path whole = m_temp / "misjudged.mp3";
    // 4 s of silence followed by 6 s of noise, encoded as VBR without a Xing header, giving 10 s
    // in all.
    ASSERT_TRUE(testing::runFfmpeg({"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono:d=4", "-f",
                                    "lavfi", "-i", "anoisesrc=d=6:r=44100:a=0.5", "-filter_complex",
                                    "concat=n=2:v=0:a=1", "-c:a", "libmp3lame", "-q:a", "2",
                                    "-write_xing", "0", whole.string()}));

    const std::vector<AudioPiece> pieces = cut(everyThreeSeconds(whole));

    ASSERT_EQ(pieces.size(), 4u);
    for (std::size_t k = 0; k < pieces.size(); ++k)
        EXPECT_EQ(tagsOf(pieces[k].path)["track"], std::to_string(k + 1) + "/4");
    // The long estimate must not produce extra pieces either.
    EXPECT_EQ(outNames().size(), 4u);
}

TEST_F(AudioCut, NeverReplacesAProtectedFileAndWritesNothingThen) {
    const fs::path whole = encode(formatNamed("Mp3Cbr"));
    const std::string wholeBytes = testing::readFile(whole);
    struct Case {
        const char* name;
        // Empty when the case protects no file; then nothing is added to neverOverwrite.
        std::string inputName;  // the recording is copied to out/ under this name
        // A file listed in neverOverwrite that a piece name would replace.
        std::string protectedName;
        // The piece path the failure must name, relative to out/.
        std::string expectedPath;
    };
    // In the case where the input is piece 3, out/ must still hold no part1.mp3, so the clash is
    // found before any piece is written.
    const Case cases[] = {
        {"the input is piece 1", "part1.mp3", "", "part1.mp3"},
        {"the input is piece 3", "part3.mp3", "", "part3.mp3"},
        {"another input is piece 2", "in.mp3", "part2.mp3", "part2.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out());
        fs::create_directory(out());
        fs::copy_file(whole, out() / c.inputName);
        AudioCutRequest request = everyThreeSeconds(out() / c.inputName);
        if (!c.protectedName.empty()) {
            testing::writeFile(out() / c.protectedName, "lyrics kept");
            request.neverOverwrite = {out() / c.protectedName};
        }
        // Names present before the cut. The cut may add none of its own.
        const std::set<std::string> before = outNames();

        const FailureFacts facts = cutFailure(request);

        EXPECT_EQ(facts.kind, FailureKind::OutputIsInput);
        EXPECT_EQ(facts.path, (out() / c.expectedPath).string());
        EXPECT_EQ(outNames(), before);
        EXPECT_EQ(testing::readFile(out() / c.inputName), wholeBytes);
        if (!c.protectedName.empty()) {
            EXPECT_EQ(testing::readFile(out() / c.protectedName), "lyrics kept");
        }
    }
}

TEST_F(AudioCut, RefusesALinkedInputAtAPieceNameAndLeavesNoPartialPiece) {
    const fs::path whole = encode(formatNamed("Mp3Cbr"));
    const std::string wholeBytes = testing::readFile(whole);
    // A hard link to the input at a piece's name. Unlike the cases above, part1 is written before
    // the clash is found, so part1.mp3 is expected to remain.
    fs::create_hard_link(whole, out() / "part2.mp3");

    const FailureFacts facts = cutFailure(everyThreeSeconds(whole));

    EXPECT_EQ(facts.kind, FailureKind::OutputIsInput);
    EXPECT_EQ(facts.path, (out() / "part2.mp3").string());
    EXPECT_EQ(outNames(), (std::set<std::string>{"part1.mp3", "part2.mp3"}));
    // The input, which shares its data with part2.mp3, must be unchanged.
    EXPECT_EQ(testing::readFile(whole), wholeBytes);
}

TEST_F(AudioCut, RefusesToWriteOverSpecialFilesAtPieceNames) {
    const fs::path whole = encode(formatNamed("Wav"));
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        SpecialKind kind;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& at) { fs::create_directory(at); }, SpecialKind::Folder},
        {"symbolic link", [](const fs::path& at) { fs::create_symlink("elsewhere.wav", at); },
         SpecialKind::SymbolicLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out());
        fs::create_directory(out());
        // A folder or link is placed at piece 2's name, so piece 1 is written and kept before the
        // refusal.
        c.make(out() / "part2.wav");

        const FailureFacts facts = cutFailure(everyThreeSeconds(whole));

        EXPECT_EQ(facts.kind, FailureKind::SpecialFile);
        EXPECT_EQ(facts.special, c.kind);
        EXPECT_EQ(facts.path, (out() / "part2.wav").string());
        EXPECT_EQ(outNames(), (std::set<std::string>{"part1.wav", "part2.wav"}));
    }
}

TEST_F(AudioCut, ReplacesPiecesOfAnEarlierCut) {
    const fs::path whole = encode(formatNamed("Flac"));
    // part1 is a piece this cut writes and must be replaced. part5 lies beyond the 4 pieces and
    // must be left as it is.
    testing::writeFile(out() / "part1.flac", "an old piece");
    testing::writeFile(out() / "part5.flac", "a piece this cut does not reach");

    const std::vector<AudioPiece> pieces = cut(everyThreeSeconds(whole));

    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_NE(testing::readFile(out() / "part1.flac"), "an old piece");
    // A real FLAC piece decodes to more than 44100 samples, one second at the file's rate. The old
    // text would not.
    EXPECT_EQ(testing::decodeWithFfmpeg(out() / "part1.flac").size() > 44100u, true);
    EXPECT_EQ(testing::readFile(out() / "part5.flac"), "a piece this cut does not reach");
}

TEST_F(AudioCut, FailsOnAnUnreadableRecordingWithFfmpegsReason) {
    testing::writeFile(m_temp / "lyrics.mp3", "[00:01.00]not audio at all\r\n");
    fs::create_directory(m_temp / "folder.mp3");
    struct Case {
        const char* name;
        fs::path input;
        FailureKind kind;
        const char* reason;
    };
    // A missing file and a folder are named with no reason. A text file fails while reading and
    // carries the reason "no audio stream".
    const Case cases[] = {
        {"missing", m_temp / "missing.mp3", FailureKind::OpenInput, ""},
        {"not audio", m_temp / "lyrics.mp3", FailureKind::ReadAudio, "no audio stream"},
        {"a folder", m_temp / "folder.mp3", FailureKind::InputNotAFile, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FailureFacts facts = cutFailure(everyThreeSeconds(c.input));
        EXPECT_EQ(facts.kind, c.kind);
        EXPECT_EQ(facts.path, c.input.string());
        EXPECT_EQ(facts.reason, c.reason);
        // m_temp/out stays empty, since each input lies outside it.
        EXPECT_TRUE(outNames().empty());
    }
}

TEST_F(AudioCut, FailsWhenThePieceCannotBeCreatedNamingThePiece) {
    const fs::path whole = encode(formatNamed("Mp3Cbr"));
    AudioCutRequest request = everyThreeSeconds(whole);
    // The stem points into a folder that does not exist, so creating piece 1 fails with ENOENT,
    // whose message is the reason checked.
    request.outputStem = (out() / "missing" / "part").string();

    const FailureFacts facts = cutFailure(request);

    EXPECT_EQ(facts.kind, FailureKind::WriteAudio);
    EXPECT_EQ(facts.path, (out() / "missing" / "part1.mp3").string());
    EXPECT_EQ(facts.reason, "No such file or directory");
}

// Runs `work` with files limited to `bytes`; a write past it fails (EFBIG) instead of
// killing the process.
template <typename Work>
void withFileSizeLimit(rlim_t bytes, Work&& work) {
    rlimit before{};
    // The current limit is saved and restored after `work`. An ASSERT failure returns before
    // anything has changed.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // SIGXFSZ is ignored so that a write past the limit returns EFBIG instead of ending the test
    // process. The old handler is restored afterwards.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    // Only the soft limit is lowered; the hard limit stays as it was.
    limited.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    work();
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);
}

TEST_F(AudioCut, AWriteThatFailsLeavesNoHalfWrittenPiece) {
    // Pieces of 3 s of 16-bit mono WAV are 265 KB; files may grow to 200 KB.
    const fs::path whole = encode(formatNamed("Wav"));
    FailureFacts facts;
    // 3 s at 44100 samples a second and 2 bytes a sample is 264600 bytes, more than the 200000
    // allowed, so piece 1's write fails partway.
    withFileSizeLimit(200 * 1000, [&] { facts = cutFailure(everyThreeSeconds(whole)); });

    EXPECT_EQ(facts.kind, FailureKind::WriteAudio);
    EXPECT_EQ(facts.path, (out() / "part1.wav").string());
    // The message for EFBIG. out/ must then be empty: the partly written part1.wav is gone.
    EXPECT_EQ(facts.reason, "File too large");
    EXPECT_TRUE(outNames().empty());
}

TEST_F(AudioCut, StopsWhenAskedKeepingOnlyFinishedPieces) {
    const fs::path whole = encode(formatNamed("Mp3Cbr"));
    std::vector<double> reported;
    const FailureFacts facts = cutFailure(everyThreeSeconds(whole), [&](double done) {
        reported.push_back(done);
        // Returning false asks the cut to stop. Here that happens at the first report of half done
        // or more, 5 s into 10 s, which falls inside piece 2 (3 s to 6 s).
        return done < 0.5;
    });

    EXPECT_EQ(facts.kind, FailureKind::Cancelled);
    // Stopped in the second piece: the first is finished, nothing else is left.
    EXPECT_EQ(facts.count, 1u);
    EXPECT_EQ(outNames(), (std::set<std::string>{"part1.mp3"}));
    ASSERT_FALSE(reported.empty());
    // The last report is the one that stopped the cut.
    EXPECT_GE(reported.back(), 0.5);
}

TEST_F(AudioCut, ReportsTheShareWrittenRisingToOne) {
    const fs::path whole = encode(formatNamed("AacInM4a"));
    std::vector<double> reported;
    cut(everyThreeSeconds(whole), [&](double done) {
        reported.push_back(done);
        // Returning true every time lets the cut run to the end.
        return true;
    });

    // Ten or more reports are expected across the 4 pieces; the share never falls, starts above 0
    // and ends at exactly 1.0.
    ASSERT_GE(reported.size(), 10u);
    for (std::size_t i = 1; i < reported.size(); ++i)
        EXPECT_GE(reported[i], reported[i - 1]);
    EXPECT_GT(reported.front(), 0.0);
    EXPECT_EQ(reported.back(), 1.0);
}

}  // namespace
}  // namespace tesmoro
