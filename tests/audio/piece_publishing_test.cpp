// How audio pieces reach the disk: each is written through the one descriptor it was
// made with and put under its final name by a rename, so that nothing ever writes a
// piece through a name, nor through a link swapped in at one. Checked on the piece
// files themselves in both ways of making them (without a name, and under a hidden
// name where the file system cannot), and on the real tesmoro-split under strace,
// which shows every file it opens and renames.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/piece_file.h"
#include "engine/audio_tools.h"
#include "engine/job_failure.h"
#include "tests/audio/opened_files.h"
#include "tests/audio/recordings.h"
#include "tests/support/byte_files.h"
#include "tests/support/child_process.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using audio::OutputFolder;
using audio::PieceCreation;
using audio::PieceFile;
using testing::TempFolder;

// Matches a whole name only: a dot, "tesmoro-", exactly eight lowercase hex digits, then ".part".
// So ".tesmoro-1234abcd.part" matches, but ".tesmoro-notes.part", uppercase digits and the
// ".talk2.mp3.<16 hex>.part" form do not.
const std::regex kHiddenName(R"(\.tesmoro-[0-9a-f]{8}\.part)");

bool isHidden(const std::string& name) {
    return std::regex_match(name, kHiddenName);
}

// lstat does not follow a link, so a symlink at `path` gives false even when its target is a
// regular file. A missing path gives false too. This is how the tests tell a swapped-in link from
// a published piece.
bool isRegularFile(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void writeThrough(int descriptor, const std::string& bytes) {
    // One write must take every byte. A partial write is not retried and counts as a failure.
    ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Whether another open file of `path` could take its lock now.
bool lockable(const fs::path& path) {
    // Opens read-only; flock does not need write access. A missing file gives false, the same as a
    // held lock, so callers check that the entry exists by other means.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // flock locks belong to the open file description, so this new open conflicts even with a lock
    // held by a descriptor of this same process. LOCK_NB makes the attempt fail at once instead of
    // waiting. Closing right away releases any lock taken, so probing leaves the holder
    // undisturbed.
    const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    ::close(descriptor);
    return locked;
}

FailureFacts failureOf(const std::function<void()>& work) {
    try {
        // Only a JobFailure is caught and turned into its facts; any other exception passes
        // through to the test.
        work();
    } catch (const JobFailure& failure) {
        return failure.facts();
    }
    // With no failure, the test is marked failed and empty facts are returned, so the checks that
    // follow fail as well instead of reading garbage.
    ADD_FAILURE() << "no failure";
    return {};
}

// ---------------------------------------------------------------- the piece files

class PieceFiles : public ::testing::TestWithParam<PieceCreation> {
protected:
    void SetUp() override {
        // Each test starts with an empty out folder. The victim sits outside it with known bytes,
        // so any write through a link is seen when it is read back.
        fs::create_directory(out());
        testing::writeFile(victim(), "not to be written");
    }

    fs::path out() const { return m_temp / "out"; }
    fs::path victim() const { return m_temp / "victim.mp3"; }
    std::set<std::string> outNames() const { return testing::entryNames(out()); }

    // Every path of the fixture lies under this folder.
    TempFolder m_temp;
};

}  // namespace
}  // namespace tesmoro

namespace tesmoro::audio {
// Cases show by name in the test report.
void PrintTo(PieceCreation creation, std::ostream* out) {
    *out << (creation == PieceCreation::Unnamed ? "unnamed" : "named");
}
}  // namespace tesmoro::audio

namespace tesmoro {
namespace {

std::string creationName(const ::testing::TestParamInfo<PieceCreation>& info) {
    // Gives the instance names that end each test name, such as
    // BothWays/PieceFiles.LeavesNothingWhenDroppedUnpublished/Named.
    return info.param == PieceCreation::Unnamed ? "Unnamed" : "Named";
}

// Every TEST_P of PieceFiles runs twice, once for each PieceCreation.
INSTANTIATE_TEST_SUITE_P(BothWays, PieceFiles,
                         ::testing::Values(PieceCreation::Unnamed, PieceCreation::Named),
                         creationName);

TEST_P(PieceFiles, ReplacesThePieceOnlyWhenPublishedAndLeavesNoOtherName) {
    // An old piece already holds the final name, so the test can see it stay untouched until
    // publish.
    testing::writeFile(out() / "part1.mp3", "an old piece");
    OutputFolder folder(out() / "part1.mp3", GetParam());
    {
        // The inner scope ends the piece's life after publish and before the final listing, so the
        // listing also covers whatever the destructor does.
        PieceFile piece(folder, out() / "part1.mp3");
        writeThrough(piece.descriptor(), "the new piece");
        // Written without a name, or under one hidden name that is locked meanwhile.
        std::set<std::string> names = outNames();
        // erase returns how many it removed, so this also checks that the old piece still holds
        // its final name while the new one is written.
        EXPECT_EQ(names.erase("part1.mp3"), 1u);
        if (GetParam() == PieceCreation::Unnamed) {
            EXPECT_TRUE(names.empty());
        } else {
            // ASSERT, not EXPECT, because the next lines dereference begin() and would be invalid
            // on an empty set.
            ASSERT_EQ(names.size(), 1u);
            EXPECT_TRUE(isHidden(*names.begin())) << *names.begin();
            // The hidden file's own descriptor holds the lock. That lock is what makes
            // removeLeftovers, tested below, keep the file while a cut is writing it.
            EXPECT_FALSE(lockable(out() / *names.begin()));
        }
        EXPECT_EQ(testing::readFile(out() / "part1.mp3"), "an old piece");
        // readPath must reach the written bytes even in the unnamed way, where no entry in out
        // holds them.
        EXPECT_EQ(testing::readFile(piece.readPath()), "the new piece");
        // Sync, then publish: the order every test here follows.
        piece.sync();
        piece.publish();
    }
    // After publish only the final name remains; in the named way the hidden name is gone,
    // consumed by the rename.
    EXPECT_EQ(outNames(), std::set<std::string>{"part1.mp3"});
    EXPECT_EQ(testing::readFile(out() / "part1.mp3"), "the new piece");
}

TEST_P(PieceFiles, ReplacesALinkAtTheFinalNameWithoutFollowingIt) {
    OutputFolder folder(out() / "part1.mp3", GetParam());
    PieceFile piece(folder, out() / "part1.mp3");
    writeThrough(piece.descriptor(), "the piece");
    // Swapped in while the piece is written, after every check of the name.
    fs::create_symlink(victim(), out() / "part1.mp3");
    piece.sync();
    piece.publish();

    // Publishing replaced the directory entry itself. The final name is now a regular file, not
    // the link and not its target.
    EXPECT_TRUE(isRegularFile(out() / "part1.mp3"));
    EXPECT_EQ(testing::readFile(out() / "part1.mp3"), "the piece");
    // The victim keeps its bytes, so neither the write nor the publish went through the link.
    EXPECT_EQ(testing::readFile(victim()), "not to be written");
}

// A piece destroyed without publish must leave out empty. In the named way this means its hidden
// name is removed; in the unnamed way the file never had a name.
TEST_P(PieceFiles, LeavesNothingWhenDroppedUnpublished) {
    OutputFolder folder(out() / "part1.mp3", GetParam());
    {
        PieceFile piece(folder, out() / "part1.mp3");
        writeThrough(piece.descriptor(), "half a piece");
        piece.sync();
    }
    EXPECT_TRUE(outNames().empty());
}

TEST_P(PieceFiles, TakesAnyNameThatFitsAndNamesThePieceThatDoesNot) {
    // The folder is made for a name other than the pieces', so nothing here depends on the two
    // matching.
    OutputFolder folder(out() / "x", GetParam());
    // 255 bytes is the longest name the usual Linux file systems take.
    const fs::path longest = out() / (std::string(251, 'a') + ".mp3");
    {
        // 251 + ".mp3" is 255 bytes, which just fits. The hidden name is a fixed 22 bytes, so in
        // the named way its length never depends on the piece name.
        PieceFile piece(folder, longest);
        writeThrough(piece.descriptor(), "the piece");
        piece.sync();
        piece.publish();
    }
    EXPECT_EQ(testing::readFile(longest), "the piece");

    // 252 + ".mp3" is 256 bytes, one byte over the limit.
    const fs::path tooLong = out() / (std::string(252, 'b') + ".mp3");
    // The failure comes from constructing the PieceFile, before anything is written.
    const FailureFacts facts = failureOf([&] { PieceFile piece(folder, tooLong); });
    EXPECT_EQ(facts.kind, FailureKind::WriteAudio);
    EXPECT_EQ(facts.path, tooLong.string());
    // The reason is the system's text for ENAMETOOLONG.
    EXPECT_EQ(facts.reason, "File name too long");
    // The failed piece left nothing behind, neither a final name nor a hidden one; only the
    // earlier piece remains.
    EXPECT_EQ(outNames(), std::set<std::string>{longest.filename().string()});
}

TEST(HiddenPieceFiles, AreNotPublishedWhenTheirNameWasSwappedForALink) {
    const TempFolder temp;
    fs::create_directory(temp / "out");
    testing::writeFile(temp / "victim.mp3", "not to be written");
    // Named only, because an unnamed piece has no hidden name to swap.
    OutputFolder folder(temp / "out" / "part1.mp3", PieceCreation::Named);
    PieceFile piece(folder, temp / "out" / "part1.mp3");
    writeThrough(piece.descriptor(), "the piece");
    const fs::path hidden = temp / "out" / piece.temporaryName();
    // The name is removed first because create_symlink fails on an existing entry. The piece's
    // descriptor still refers to the now nameless file.
    fs::remove(hidden);
    fs::create_symlink(temp / "victim.mp3", hidden);
    piece.sync();

    // publish has to notice that the hidden name no longer leads to the file it wrote, and throw
    // instead of renaming the link into place.
    const FailureFacts facts = failureOf([&] { piece.publish(); });

    EXPECT_EQ(facts.kind, FailureKind::WriteAudio);
    EXPECT_EQ(facts.path, (temp / "out" / "part1.mp3").string());
    EXPECT_EQ(facts.reason, "its temporary file was replaced while it was written");
    // symlink_status counts even a dangling link as existing, so nothing at all was put at the
    // final name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "out" / "part1.mp3")));
    EXPECT_EQ(testing::readFile(temp / "victim.mp3"), "not to be written");
}

TEST(PieceLeftovers, OnlyUnlockedRegularFilesOfTheHiddenFormsGo) {
    const TempFolder temp;
    const fs::path out = temp / "out";
    fs::create_directory(out);
    testing::writeFile(temp / "victim", "not to be removed");
    enum class Kind { Regular, Locked, Link, Folder };
    struct Case {
        const char* name;
        Kind kind;
        bool removed;
    };
    // Two forms are taken: ".tesmoro-" with eight lowercase hex digits, and "." + prefix + a
    // number + extension + sixteen hex digits + ".part", matched against the prefix and extension
    // given to removeLeftovers. Every other case is off by one part (letters, uppercase, another
    // prefix or extension, no digits, no number) or is not an unlocked regular file.
    const Case cases[] = {
        {".tesmoro-0badc0de.part", Kind::Regular, true},
        {".tesmoro-1234abcd.part", Kind::Locked, false},
        {".tesmoro-5678abcd.part", Kind::Link, false},
        {".tesmoro-9999abcd.part", Kind::Folder, false},
        {".tesmoro-notes.part", Kind::Regular, false},
        {".tesmoro-0BADC0DE.part", Kind::Regular, false},
        {".talk2.mp3.0123456789abcdef.part", Kind::Regular, true},
        {".talk17.mp3.fedcba9876543210.part", Kind::Regular, true},
        {".talk3.mp3.0123456789abcdef.part", Kind::Locked, false},
        {".other2.mp3.0123456789abcdef.part", Kind::Regular, false},
        {".talk2.flac.0123456789abcdef.part", Kind::Regular, false},
        {".talkx.mp3.0123456789abcdef.part", Kind::Regular, false},
        {".talk2.mp3.part", Kind::Regular, false},
        {"talk1.mp3", Kind::Regular, false},
    };
    // These descriptors stay open until the end, so their locks hold while removeLeftovers runs.
    std::vector<int> locks;
    for (const Case& c : cases) {
        const fs::path at = out / c.name;
        switch (c.kind) {
            case Kind::Regular:
            case Kind::Locked:
                testing::writeFile(at, "left");
                break;
            case Kind::Link:
                fs::create_symlink(temp / "victim", at);
                break;
            case Kind::Folder:
                fs::create_directory(at);
                break;
        }
        if (c.kind == Kind::Locked) {
            // Another open file of it holds the lock, as a running cut's does.
            locks.push_back(::open(at.c_str(), O_RDONLY | O_CLOEXEC));
            // Taking the lock must succeed on a new file, or the Locked cases would prove nothing.
            ASSERT_EQ(::flock(locks.back(), LOCK_EX | LOCK_NB), 0);
        }
    }

    // A temporary OutputFolder is enough here. The prefix "talk" and extension ".mp3" are passed
    // explicitly, so ".talk17.mp3..." is removed while ".talk2.flac..." and ".other2.mp3..." stay.
    OutputFolder(out / "talk1.mp3").removeLeftovers("talk", ".mp3");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // symlink_status checks the entry itself: a Link case counts as removed only if the link
        // was, whatever its target holds.
        EXPECT_EQ(!fs::exists(fs::symlink_status(out / c.name)), c.removed);
    }
    // The victim keeps its bytes, so no link was followed for removal or any other write.
    EXPECT_EQ(testing::readFile(temp / "victim"), "not to be removed");
    // The locks are released only after every check has run.
    for (const int lock : locks)
        ::close(lock);
}

// ---------------------------------------------------------------- the real program

fs::path straceProgram() {
    // Set at build time. It is empty when strace was not found, and the fixture then skips.
    return TESMORO_STRACE_PROGRAM;
}

// Empty when flock was not found; the test that needs it skips.
fs::path flockProgram() {
    return TESMORO_FLOCK_PROGRAM;
}

// One system call of a strace log: "openat(3</out>, \".\", O_RDWR|O_TMPFILE, 0666) =
// 6</out/#12 (deleted)>" gives the call, the first quoted argument and the rest.
struct Call {
    // The text before the first '(', such as "openat" or "renameat2".
    std::string name;
    // Escapes are kept as strace wrote them, not undone.
    std::vector<std::string> paths;  // the quoted arguments, in order
    std::string text;                // the whole line
    // With -y this carries the new descriptor's path, e.g. "6</out/#12 (deleted)>".
    std::string result;              // after " = "
};

// Reads a log of `strace -f -qq -y`, joining calls that another thread interrupted.
std::vector<Call> readStraceLog(const fs::path& log) {
    std::istringstream lines(testing::readFile(log));
    // Keyed by process id. It holds the first half of a call that strace split because another
    // traced thread ran in between.
    std::map<std::string, std::string> unfinished;
    std::vector<Call> calls;
    // A double-quoted string whose backslash escapes may include \". Group 1 is the text inside
    // the quotes.
    static const std::regex quoted(R"re("((?:[^"\\]|\\.)*)")re");
    for (std::string line; std::getline(lines, line);) {
        // With -f writing to one file, each line starts with the pid. Lines without a space carry
        // no call and are skipped.
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string pid = line.substr(0, space);
        // strace pads the process id to five places.
        std::string rest = line.substr(line.find_first_not_of(' ', space));
        // For example, "123 openat(AT_FDCWD, \"x\", O_RDONLY <unfinished ...>" is stored as
        // everything before the marker. A later "123 <... openat resumed>) = 5</x>" then becomes
        // the stored text + ") = 5</x>".
        if (const std::size_t cut = rest.find(" <unfinished ...>"); cut != std::string::npos) {
            unfinished[pid] = rest.substr(0, cut);
            continue;
        }
        if (rest.starts_with("<... ")) {
            const std::size_t resumed = rest.find("resumed>");
            // 8 is the length of "resumed>".
            rest = unfinished[pid] + rest.substr(resumed + 8);
        }
        const std::size_t open = rest.find('(');
        // rfind takes the last ") = ", so such text inside a quoted argument does not cut the
        // arguments short. Lines with no '(' or no result, such as signal notes, are skipped.
        const std::size_t equals = rest.rfind(") = ");
        if (open == std::string::npos || equals == std::string::npos)
            continue;
        Call call{rest.substr(0, open), {}, rest, rest.substr(equals + 4)};
        // Only the text between the first '(' and the final ") = " is searched for quoted paths.
        const std::string arguments = rest.substr(open + 1, equals - open - 1);
        for (auto it = std::sregex_iterator(arguments.begin(), arguments.end(), quoted);
             it != std::sregex_iterator(); ++it) {
            call.paths.push_back((*it)[1]);
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

bool isOpen(const Call& call) {
    // creat is an open that always creates or truncates.
    return call.name == "open" || call.name == "openat" || call.name == "creat";
}

bool opensForWriting(const Call& call) {
    // creat always writes. For other opens, O_CREAT or O_TRUNC count even beside O_RDONLY, since
    // either can change the file.
    if (call.name == "creat")
        return true;
    for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_TMPFILE"}) {
        if (call.text.find(flag) != std::string::npos)
            return true;
    }
    return false;
}

std::string fileNameOf(const std::string& path) {
    // Last component only; "/proc/self/fd/7" gives "7" and "." gives ".".
    return fs::path(path).filename().string();
}

class PiecePublishing : public testing::ProgramFolder {
protected:
    void SetUp() override {
        // Checked before ProgramFolder::SetUp, so nothing is prepared when strace is absent.
        if (straceProgram().empty())
            GTEST_SKIP() << "strace is not installed";
        ProgramFolder::SetUp();
        fs::copy_file(TESMORO_AUDIO_MODULE, bin() / kAudioModuleFile);
        // Three lyric lines at 1, 3 and 5 seconds, with CRLF line ends.
        placeInput("[00:01.00]one\r\n[00:03.00]two\r\n[00:05.00]three\r\n", "talk.lrc");
        // Every recording of a test is encoded from this one WAV.
        testing::writeWav(m_temp / "bursts.wav", testing::burstPlan(6));
    }

    fs::path makeRecording(const std::string& extension, const std::vector<std::string>& codec) {
        // ffmpeg picks the container from the extension. Each case writes its own
        // work()/talk.<extension>.
        const fs::path recording = work() / ("talk." + extension);
        std::vector<std::string> args = {"-i", (m_temp / "bursts.wav").string()};
        args.insert(args.end(), codec.begin(), codec.end());
        args.push_back(recording.string());
        // EXPECT, so a failed encoding is reported while the case goes on to show what follows
        // from it.
        EXPECT_TRUE(testing::runFfmpeg(args));
        return recording;
    }

    // The program under strace, its log in the temporary folder.
    testing::ProcessResult splitTraced(const std::vector<std::string>& args) const {
        // -f follows every thread and child, -qq drops attach and exit notes, and -y adds each
        // descriptor's path in angle brackets. Only open, rename and link calls are logged, into
        // log(), followed by the program and its arguments.
        std::vector<std::string> traced = {
            "-f",
            "-qq",
            "-y",
            "-e",
            "trace=open,openat,creat,rename,renameat,renameat2,linkat",
            "-o",
            log().string(),
            program().string()};
        traced.insert(traced.end(), args.begin(), args.end());
        // LeakSanitizer stops the program's threads with ptrace, which a program already
        // traced cannot do; in a sanitized build the leak check is left to other tests.
        testing::Launch launch{straceProgram(), traced, work(), capture()};
        launch.environment = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
        return testing::finishProgramWithin(testing::startProgram(launch), capture(),
                                            testing::kDeadline);
    }

    // Kept in the temporary folder, outside out and work, so it never shows among the outputs.
    fs::path log() const { return m_temp / "strace.log"; }
};

TEST_F(PiecePublishing, OpensEachPieceForWritingOnceAndNeverAgainByAnyName) {
    struct Case {
        const char* extension;
        std::vector<std::string> codec;
    };
    const Case cases[] = {
        {"mp3", {"-c:a", "libmp3lame", "-b:a", "96k"}},
        {"m4a", {"-c:a", "aac", "-b:a", "64k"}},
        {"flac", {"-c:a", "flac"}},
        {"ogg", {"-c:a", "libvorbis", "-q:a", "2"}},
        {"mka", {"-c:a", "libvorbis", "-q:a", "2"}},
        {"wav", {"-c:a", "pcm_s16le"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        // A fresh out folder each time, so no earlier container's pieces reach this log or these
        // checks.
        fs::remove_all(out());
        fs::create_directory(out());
        const fs::path recording = makeRecording(c.extension, c.codec);

        // Cutting at 2 and 4 seconds gives three pieces, talk1 to talk3.
        const testing::ProcessResult result =
            splitTraced({"-o", outArg(), "--audio", recording.string(), "--at", "2,4", "talk.lrc"});

        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::set<std::string> pieces;
        for (int k = 1; k <= 3; ++k)
            pieces.insert("talk" + std::to_string(k) + "." + c.extension);
        for (const std::string& piece : pieces) {
            EXPECT_TRUE(isRegularFile(out() / piece)) << piece;
            // Each piece must be a real, decodable file of some length, not just a named entry.
            EXPECT_GT(testing::decodeWithFfmpeg(out() / piece).size(), 44100u) << piece;
        }

        const std::vector<Call> calls = readStraceLog(log());
        // For an O_TMPFILE open the path given is the folder itself, so only the result's -y
        // annotation shows that the new file is in out.
        const std::string outPrefix = "<" + out().string() + "/";
        int created = 0;
        std::map<std::string, int> renamedTo;
        for (const Call& call : calls) {
            SCOPED_TRACE(call.text);
            // The last part of the first quoted path; for an O_TMPFILE open it is ".".
            const std::string named = call.paths.empty() ? "" : fileNameOf(call.paths.front());
            if (isOpen(call)) {
                const bool inOut = call.result.find(outPrefix) != std::string::npos;
                // Lyric files are also written to out, but by other rules, and are left out here.
                const bool lyrics = named.ends_with(".lrc");
                // The one open for writing of each piece: without a name, or under a new
                // hidden name where the file system cannot do without.
                const bool unnamed = call.text.find("O_TMPFILE") != std::string::npos;
                // O_EXCL makes the open fail if the name exists, and O_NOFOLLOW makes it fail on a
                // link. Both together mean this open made a brand-new file.
                const bool exclusive = isHidden(named) &&
                                       call.text.find("O_EXCL") != std::string::npos &&
                                       call.text.find("O_NOFOLLOW") != std::string::npos;
                // Only writing opens whose new descriptor lies in out are counted.
                if (opensForWriting(call) && inOut && !lyrics) {
                    EXPECT_TRUE(unnamed || exclusive);
                    ++created;
                }
                // Nothing else opens a piece by its name or its hidden name, in any way.
                if (!exclusive) {
                    // Reading a piece or hidden file by name is also forbidden: only its creating
                    // open may name it.
                    EXPECT_EQ(pieces.count(named), 0u);
                    EXPECT_FALSE(isHidden(named));
                }
                // Nor for writing through the descriptor's entry in /proc (FFmpeg reopening).
                if (!call.paths.empty() && call.paths.front().starts_with("/proc/self/fd/")) {
                    // Reopening through the descriptor's /proc entry for reading is allowed;
                    // writing that way is not.
                    EXPECT_FALSE(opensForWriting(call));
                }
            } else if (call.name == "linkat") {
                // An unnamed piece gets a name only by linking its /proc/self/fd entry to a hidden
                // name. The rename branch then checks that it reaches its final name from there.
                ASSERT_EQ(call.paths.size(), 2u);
                EXPECT_TRUE(call.paths[0].starts_with("/proc/self/fd/"));
                EXPECT_TRUE(isHidden(fileNameOf(call.paths[1])));
            } else if (call.name.starts_with("rename") && call.paths.size() == 2) {
                // Each piece is put in place once, from a hidden name.
                const std::string from = fileNameOf(call.paths[0]);
                const std::string to = fileNameOf(call.paths[1]);
                // A rename counts if it comes from a hidden name or lands on a piece's name, and
                // then it must come from a hidden name. Renames of lyric files pass through
                // untouched.
                if (isHidden(from) || pieces.count(to) != 0) {
                    EXPECT_TRUE(isHidden(from));
                    ++renamedTo[to];
                }
            }
        }
        // Exactly one creating open per piece: three.
        EXPECT_EQ(created, 3);
        // The set is sorted, so these are talk1, talk2 and talk3, each put in place by exactly one
        // rename.
        EXPECT_EQ(renamedTo, (std::map<std::string, int>{{*pieces.begin(), 1},
                                                         {*std::next(pieces.begin()), 1},
                                                         {*std::next(pieces.begin(), 2), 1}}));
    }
}

TEST_F(PiecePublishing, NeverWritesThroughLinksAtPieceOrHiddenNames) {
    const fs::path recording = makeRecording("mp3", {"-c:a", "libmp3lame"});
    testing::writeFile(m_temp / "victim", "not to be written");
    // Links where an earlier version put its temporary files, and where this one may.
    const std::vector<std::string> links = {".talk1.mp3.0123456789abcdef.part",
                                            ".talk2.mp3.fedcba9876543210.part",
                                            ".tesmoro-00000000.part", ".tesmoro-ffffffff.part"};
    // Two links of each hidden form, all pointing at the victim, exist before the run.
    for (const std::string& link : links)
        fs::create_symlink(m_temp / "victim", out() / link);

    const testing::ProcessResult result =
        splitTraced({"-o", outArg(), "--audio", recording.string(), "--at", "2,4", "talk.lrc"});

    // The run must still complete even with these links in its way.
    testing::expectJobCompleted(result);
    EXPECT_EQ(testing::readFile(m_temp / "victim"), "not to be written");
    for (const char* piece : {"talk1.mp3", "talk2.mp3", "talk3.mp3"})
        EXPECT_TRUE(isRegularFile(out() / piece)) << piece;
    // The links remain afterwards: leftover removal takes only regular files, and the run never
    // wrote through them.
    for (const std::string& link : links)
        EXPECT_TRUE(fs::is_symlink(out() / link)) << link;
}

TEST_F(PiecePublishing, RemovesALeftoverNoOneHoldsAndKeepsOneUnderLock) {
    if (flockProgram().empty())
        GTEST_SKIP() << "flock is not installed";
    const fs::path recording = makeRecording("wav", {"-c:a", "pcm_s16le"});
    // One unlocked leftover of each form is expected to be removed.
    testing::writeFile(out() / ".tesmoro-0badc0de.part", "left by a killed run");
    testing::writeFile(out() / ".talk2.wav.0123456789abcdef.part", "left by an older version");
    testing::writeFile(out() / ".tesmoro-1234abcd.part", "a concurrent run's");
    // Another process holds the lock, as a run writing that file does.
    const pid_t holder =
        testing::startProgram({flockProgram(),
                               {(out() / ".tesmoro-1234abcd.part").string(), "sleep", "60"},
                               work(),
                               m_temp.path()});
    // The holder takes its lock some time after starting, so the loop polls until the lock is held
    // or the deadline passes.
    const auto deadline = std::chrono::steady_clock::now() + testing::kDeadline;
    while (lockable(out() / ".tesmoro-1234abcd.part") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Without the lock held at this point, keeping the file would prove nothing.
    ASSERT_FALSE(lockable(out() / ".tesmoro-1234abcd.part"));

    // Cutting at 3 seconds gives two pieces, each with its lyrics.
    const testing::ProcessResult result =
        splitWithin(testing::kDeadline,
                    {"-o", outArg(), "--audio", recording.string(), "--at", "3", "talk.lrc"});
    ::kill(holder, SIGKILL);
    // The holder is killed only after the run, so its lock lasted through all of it; killing it
    // and waiting also ends and reaps the holder.
    testing::finishProgramWithin(holder, m_temp.path(), testing::kDeadline);

    testing::expectJobCompleted(result);
    // Both unlocked leftovers are gone, while the locked one stays beside the two pieces and their
    // lyrics.
    EXPECT_EQ(outputNames(), (std::set<std::string>{".tesmoro-1234abcd.part", "talk1.lrc",
                                                    "talk1.wav", "talk2.lrc", "talk2.wav"}));
    // The kept file was neither truncated nor reused.
    EXPECT_EQ(testing::readFile(out() / ".tesmoro-1234abcd.part"), "a concurrent run's");
}

TEST_F(PiecePublishing, TakesTheLongestPrefixThatFitsAndNamesAPieceTooLong) {
    const fs::path recording = makeRecording("mp3", {"-c:a", "libmp3lame"});
    // "<prefix>1.mp3" and "<prefix>1.lrc" of 255 bytes: the longest the file system takes.
    const std::string longest(250, 'p');

    // 250 bytes of prefix + "1.mp3" is 255 bytes, which fits. "--at 3" gives two pieces.
    const testing::ProcessResult fits = split(
        {"-o", outArg(), "-p", longest, "--audio", recording.string(), "--at", "3", "talk.lrc"});

    testing::expectJobCompleted(fits);
    EXPECT_EQ(outputNames(), (std::set<std::string>{longest + "1.lrc", longest + "1.mp3",
                                                    longest + "2.lrc", longest + "2.mp3"}));

    clearFolders();
    // The module is copied into bin() again after clearFolders, before the second run.
    fs::copy_file(TESMORO_AUDIO_MODULE, bin() / kAudioModuleFile);
    placeInput("[00:01.00]one\r\n", "talk.lrc");
    // 251 + "1.mp3" is 256 bytes, one over, and the run must fail on the first audio piece.
    const std::string tooLong(251, 'q');
    const testing::ProcessResult fails =
        split({"-o", outArg(), "-p", tooLong, "--audio",
               makeRecording("mp3", {"-c:a", "libmp3lame"}).string(), "--at", "3", "talk.lrc"});

    testing::expectJobFailed(
        fails, "cannot write '" + (out() / (tooLong + "1.mp3")).string() + "': File name too long");
    // The failure left out empty: no piece, hidden file or lyrics.
    EXPECT_TRUE(outputNames().empty());
}

// ---------------------------------------------------------------- links swapped in

// The cut itself, with links swapped in while it runs, after every check of the names:
// at the final name of the piece under way, and at every hidden name that shows.
TEST(PieceSwaps, ALinkSwappedInWhileAPieceIsWrittenIsReplacedNotFollowed) {
    const TempFolder temp;
    fs::create_directory(temp / "out");
    testing::writeWav(temp / "bursts.wav", testing::burstPlan(10));
    ASSERT_TRUE(testing::runFfmpeg({"-i", (temp / "bursts.wav").string(), "-c:a", "libmp3lame",
                                    (temp / "whole.mp3").string()}));
    testing::writeFile(temp / "victim", "not to be written");
    AudioCutRequest request;
    request.input.path = temp / "whole.mp3";
    request.outputStem = (temp / "out" / "part").string();
    // With fixedLength 300 this recording is cut into four pieces, part1 to part4.
    request.fixedLength = 300;
    std::set<std::string> swapped;
    // The callback given to cutAudio. It ignores its argument and returns true each time, swapping
    // in links after the cut has checked the names.
    const auto swap = [&](double) {
        // part1 is never swapped, since no earlier piece being in place can show that it is under
        // way.
        for (int k = 2; k <= 4; ++k) {
            const fs::path before = temp / "out" / ("part" + std::to_string(k - 1) + ".mp3");
            const fs::path name = temp / "out" / ("part" + std::to_string(k) + ".mp3");
            // Piece k is under way once piece k - 1 is in place.
            if (isRegularFile(before) && !fs::exists(fs::symlink_status(name)) &&
                swapped.insert(name.filename().string()).second) {
                // swapped.insert() succeeds only for a new name, so each final name gets at most
                // one link.
                fs::create_symlink(temp / "victim", name);
            }
        }
        // Every hidden name seen as a regular file is replaced by a link to the victim. The check
        // below expects only final names in swapped, so it passes only if no hidden name was ever
        // seen by the callback.
        for (const std::string& name : testing::entryNames(temp / "out")) {
            if (isHidden(name) && isRegularFile(temp / "out" / name)) {
                fs::remove(temp / "out" / name);
                fs::create_symlink(temp / "victim", temp / "out" / name);
                swapped.insert(name);
            }
        }
        return true;
    };

    const std::vector<AudioPiece> pieces = testing::cutAudio(request, swap);

    // All four pieces were produced despite the links swapped in.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(swapped, (std::set<std::string>{"part2.mp3", "part3.mp3", "part4.mp3"}));
    EXPECT_EQ(testing::readFile(temp / "victim"), "not to be written");
    for (const AudioPiece& piece : pieces) {
        // Each piece ended up a regular file at its final name: the link there was replaced, not
        // followed.
        EXPECT_TRUE(isRegularFile(piece.path)) << piece.path;
        EXPECT_GE(testing::decodeWithFfmpeg(piece.path).size(), 44100u) << piece.path;
    }
}

// ---------------------------------------------------------------- the track total

std::string trackOf(const fs::path& piece) {
    const TempFolder capture;
    // Runs the ffprobe found next to ffmpeg and prints only the format's track tag. nw=1:nk=1
    // leave out the section wrapper and the key, giving e.g. "2/4".
    const testing::ProcessResult result =
        testing::runProgram({testing::ffmpegProgram().parent_path() / "ffprobe",
                             {"-v", "error", "-show_entries", "format_tags=track", "-of",
                              "default=nw=1:nk=1", piece.string()},
                             fs::current_path(),
                             capture.path()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The first line of output; with no output this is empty.
    return result.out.substr(0, result.out.find('\n'));
}

// An MP3 whose header states another length than its frames have: its pieces still
// carry the true count, each piece written anew (never rewritten in place), and no
// hidden file stays.
TEST(PieceTrackTotal, IsTheTrueCountWhenTheHeaderStatesAnotherLength) {
    const TempFolder temp;
    testing::writeWav(temp / "bursts.wav", testing::burstPlan(10));
    const fs::path whole = temp / "whole.mp3";
    ASSERT_TRUE(testing::runFfmpeg({"-i", (temp / "bursts.wav").string(), "-c:a", "libmp3lame",
                                    "-b:a", "128k", whole.string()}));
    const std::string bytes = testing::readFile(whole);
    // The frame count of the LAME header ("Info" for a constant bit rate), halved.
    std::size_t tag = bytes.find("Info");
    if (tag == std::string::npos)
        tag = bytes.find("Xing");
    ASSERT_NE(tag, std::string::npos);
    std::string halved = bytes;
    std::uint32_t frames = 0;
    for (int i = 0; i < 4; ++i)
        frames = frames << 8 | static_cast<unsigned char>(bytes[tag + 8 + i]);
    for (int i = 0; i < 4; ++i)
        halved[tag + 8 + i] = static_cast<char>((frames / 2) >> (24 - 8 * i) & 0xFF);
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::int64_t> cuts;
        std::size_t pieces;
    };
    // At 128 kbit/s, 16000 bytes make a second, so 90000 bytes hold about five and a half of the
    // ten seconds.
    const Case cases[] = {
        // Stated 10 s, holding 5.5: the header gives four pieces, the frames two.
        {"cut short", bytes.substr(0, 90000), {300, 600, 900}, 2},
        // Stated 5 s, holding 10: the header gives two pieces, the frames four.
        {"stating half", halved, {200, 700, 900}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(temp / "out");
        fs::create_directory(temp / "out");
        testing::writeFile(temp / "input.mp3", c.bytes);
        AudioCutRequest request;
        request.input.path = temp / "input.mp3";
        request.outputStem = (temp / "out" / "part").string();
        request.cuts = c.cuts;

        // No progress callback is passed here.
        const std::vector<AudioPiece> pieces = testing::cutAudio(request, nullptr);

        ASSERT_EQ(pieces.size(), c.pieces);
        std::set<std::string> names;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            names.insert(pieces[k].path.filename().string());
            // Track is n/N, where N is the number of pieces actually written, not the count the
            // header implies.
            EXPECT_EQ(trackOf(pieces[k].path),
                      std::to_string(k + 1) + "/" + std::to_string(c.pieces));
        }
        // out holds exactly the pieces, with no hidden file left beside them.
        EXPECT_EQ(testing::entryNames(temp / "out"), names);
    }
}

}  // namespace
}  // namespace tesmoro
