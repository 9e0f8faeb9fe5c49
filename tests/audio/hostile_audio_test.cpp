// tesmoro-split on audio files a hostile user hands it: the real program and module,
// each run with a deadline of its own so that a regression that blocks or reads for
// ever fails the test instead of hanging it. Every such file fails the job with its
// detail line (exit 1), never an abort, a wait or a read without end.
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_tools.h"
#include "engine/messages.h"
#include "tests/audio/recordings.h"
#include "tests/support/byte_files.h"
#include "tests/support/program_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;

// The status of a run stopped by SIGINT.
constexpr int kInterrupted = 130;

class HostileAudio : public testing::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        fs::copy_file(TESMORO_AUDIO_MODULE, bin() / kAudioModuleFile);
        placeInput("[00:00.50]a\r\n[00:01.50]b\r\n[00:03.00]c\r\n");
    }

    // A short MP3 recording in work/.
    fs::path recording(const std::string& name, double seconds = 2.0) const {
        const fs::path wav = work() / (name + ".wav");
        testing::writeWav(wav, testing::burstPlan(seconds));
        const fs::path file = work() / name;
        EXPECT_TRUE(testing::runFfmpeg({"-i", wav.string(), "-c:a", "libmp3lame", file.string()}));
        fs::remove(wav);
        return file;
    }

    // The job's failure on an audio file, named in the detail line, within the deadline.
    void expectRefused(const std::vector<std::string>& args, const std::string& detail) const {
        std::vector<std::string> all = args;
        all.push_back("song.lrc");
        const ProcessResult result = splitWithin(testing::kDeadline, all);
        EXPECT_FALSE(result.killedAtDeadline) << "the run did not end";
        testing::expectJobFailed(result, detail, messages::kBadAudioFile);
        EXPECT_EQ(outputNames(), testing::kNoNames);
        expectInputUnchanged();
    }

    // The same failure for `file` as a piece after a good one, as chapters and as the
    // recording to cut.
    void expectRefusedInEveryRole(const fs::path& file, const fs::path& good,
                                  const std::string& detail) const {
        SCOPED_TRACE(file.filename().string());
        {
            SCOPED_TRACE("as a piece");
            expectRefused({"--piece", good.string(), "--piece", file.string()}, detail);
        }
        {
            SCOPED_TRACE("as chapters");
            expectRefused({"--chapters", file.string()}, detail);
        }
        {
            SCOPED_TRACE("as the recording");
            expectRefused({"--audio", file.string(), "--at", "0:01"}, detail);
        }
    }
};

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// A chapter whose start leaves 64 bits: in ticks of 3 s, or in the hundredths the
// cuts are counted in.
TEST_F(HostileAudio, FailsOnAChapterTimeBeyond64Bits) {
    const fs::path whole = recording("whole.mp3");
    for (const char* timeBase : {"3/1", "1/1"}) {
        SCOPED_TRACE(timeBase);
        const fs::path chapters = work() / "chapters.txt";
        testing::writeFile(chapters, std::string(";FFMETADATA1\n"
                                                 "[CHAPTER]\nTIMEBASE=1/1\nSTART=0\nEND=5\n"
                                                 "[CHAPTER]\nTIMEBASE=") +
                                         timeBase +
                                         "\nSTART=9223372036854775806\n"
                                         "END=9223372036854775807\n");
        const std::string detail = "cannot read " + quoted(chapters) + ": a time beyond 64 bits";
        expectRefused({"--chapters", chapters.string()}, detail);
        expectRefused({"--chapters", chapters.string(), "--audio", whole.string()}, detail);
    }
}

// A FIFO would hold FFmpeg's open for ever, and /dev/zero feed its probing without end:
// neither is even read.
TEST_F(HostileAudio, RefusesAFifoOrADeviceAtOnce) {
    const fs::path good = recording("good.mp3");
    const fs::path fifo = work() / "f.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = work() / "z.mp3";
    fs::create_symlink("/dev/zero", zero);
    for (const fs::path& file : {fifo, zero}) {
        expectRefusedInEveryRole(file, good,
                                 "cannot read " + quoted(file) + ": not a regular file");
    }
}

// FFmpeg's MP3 probing reads a file of zeros to its end, holding what it read: the
// opening stops a few megabytes past the tags, which count only so far.
TEST_F(HostileAudio, FailsOnAFileOfZerosAsPieceChaptersOrRecording) {
    const fs::path good = recording("good.mp3");
    const fs::path sparse = work() / "sparse.mp3";
    { std::ofstream file(sparse, std::ios::binary); }
    fs::resize_file(sparse, 300ull * 1024 * 1024);
    const fs::path written = work() / "zeros.mp3";
    {
        std::ofstream file(written, std::ios::binary);
        const std::string block(1024 * 1024, '\0');
        for (int i = 0; i < 24; ++i)
            file << block;
    }
    // An ID3v2 tag header that claims 256 MB, before zeros.
    const fs::path tagged = work() / "tagged.mp3";
    testing::writeFile(tagged, std::string("ID3\x04\0\0\x7f\x7f\x7f\x7f", 10));
    fs::resize_file(tagged, 300ull * 1024 * 1024);
    for (const fs::path& file : {sparse, written, tagged}) {
        expectRefusedInEveryRole(file, good, "cannot read " + quoted(file) + ": no audio found");
    }
}

// A playlist or concat list named like a recording would have FFmpeg open the files
// it names (here a good recording, which would make the run succeed): it is refused
// as what it is.
TEST_F(HostileAudio, RefusesAListOfOtherFilesNamedLikeARecording) {
    const fs::path good = recording("good.mp3");
    // Named beside the list, as FFmpeg's lists may name files without asking.
    const std::string name = recording("other.mp3").filename().string();
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"concat list", "ffconcat version 1.0\nfile '" + name + "'\n"},
        {"HLS playlist",
         "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:2.0,\n" + name + "\n#EXT-X-ENDLIST\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path list = work() / "list.mp3";
        testing::writeFile(list, c.text);
        expectRefused({"--piece", good.string(), "--piece", list.string()},
                      "cannot read " + quoted(list) + ": no audio stream");
        expectRefused({"--audio", list.string(), "--at", "0:01"},
                      "cannot read " + quoted(list) + ": no audio stream");
    }
}

// The bytes the process `child` has read so far, by its own reads; -1 once it is gone.
long long bytesRead(pid_t child) {
    std::ifstream io("/proc/" + std::to_string(child) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return -1;
}

// SIGINT while pieces are measured (each join a full decode of a three-hour piece)
// stops the run then, not once the measuring is done.
TEST_F(HostileAudio, HearsSigintWhileMeasuringPieces) {
    // Three hours cheaply: one minute, encoded once and repeated. Without a header
    // frame, the repeats play on as one stream.
    const fs::path minute = work() / "minute.mp3";
    ASSERT_TRUE(testing::runFfmpeg({"-f", "lavfi", "-i", "sine=f=300:r=44100:d=60", "-ac", "1",
                                    "-c:a", "libmp3lame", "-b:a", "32k", "-write_xing", "0",
                                    "-id3v2_version", "0", minute.string()}));
    const std::string oneMinute = testing::readFile(minute);
    const fs::path hours = work() / "hours.mp3";
    {
        std::ofstream file(hours, std::ios::binary);
        for (int i = 0; i < 180; ++i)
            file << oneMinute;
    }
    const fs::path tail = recording("tail.mp3");

    // Forty such pieces take minutes to measure, far past the deadline: only a stop
    // heard while measuring ends the run within it.
    std::vector<std::string> args;
    for (int i = 0; i < 40; ++i) {
        args.push_back("--piece");
        args.push_back(hours.string());
    }
    args.insert(args.end(), {"--piece", tail.string(), "song.lrc"});
    // The child gets SIGINT's default action, whatever the test was started with.
    const auto previous = ::signal(SIGINT, SIG_DFL);
    const pid_t child = testing::startProgram({program(), args, work(), capture()});
    ::signal(SIGINT, previous);
    // Each join decodes the whole piece before it: once more than one piece's bytes
    // are read, the measuring is under way and has most of its work ahead.
    const auto pieceBytes = static_cast<long long>(fs::file_size(hours));
    const auto giveUp = std::chrono::steady_clock::now() + testing::kDeadline;
    for (long long read = 0; read >= 0 && read < pieceBytes + pieceBytes / 4 &&
                             std::chrono::steady_clock::now() < giveUp;
         read = bytesRead(child)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGINT);
    const ProcessResult result = testing::finishProgramWithin(child, capture(), testing::kDeadline);

    EXPECT_FALSE(result.killedAtDeadline);
    EXPECT_EQ(result.exitCode, kInterrupted);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string(messages::kJobCancelled) +
                              "\ntesmoro-split: stopped after 0 finished pieces\n");
    EXPECT_EQ(outputNames(), testing::kNoNames);
    expectInputUnchanged();
}

}  // namespace
}  // namespace tesmoro
