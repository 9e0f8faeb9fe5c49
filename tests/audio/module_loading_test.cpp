// When the audio module is loaded, and how its absence shows: the real tesmoro-split
// never loads FFmpeg's libraries for a run without audio, and a program whose module is
// missing or broken gets a failure naming the package, with the loader's reason.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_tools.h"
#include "engine/job_failure.h"
#include "engine/messages.h"
#include "tests/support/byte_files.h"
#include "tests/support/child_process.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;

// The dynamic loader's account of every library it opens, on standard error.
const std::vector<std::string> kTraceLoading = {"LD_DEBUG=files"};

bool loadsFfmpeg(const ProcessResult& result) {
    return result.err.find("libavformat") != std::string::npos ||
           result.err.find("libavcodec") != std::string::npos ||
           result.err.find("libavutil") != std::string::npos;
}

void copyExecutable(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all);
}

class LrcOnlyRuns : public testing::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        // The module sits beside the program, where the loader would find it at once.
        fs::copy_file(TESMORO_AUDIO_MODULE, bin() / kAudioModuleFile);
    }

    ProcessResult traced(const std::vector<std::string>& args) const {
        return testing::runProgram(
            {program(), args, work(), capture(), std::nullopt, {}, kTraceLoading});
    }
};

TEST_F(LrcOnlyRuns, LoadNoFfmpegLibrary) {
    placeInput("[00:10.00]a\r\n[02:30.00]b\r\n");
    const ProcessResult split = traced({"-o", outArg(), "-M", "2", "song.lrc"});
    EXPECT_EQ(split.exitCode, 0) << split.err;
    EXPECT_EQ(split.out, std::string(messages::kJobCompleted) + "\n");
    EXPECT_EQ(outputNames(), (std::set<std::string>{"song1.lrc", "song2.lrc"}));
    EXPECT_FALSE(loadsFfmpeg(split)) << split.err;
    // The trace does show what the program does load.
    EXPECT_NE(split.err.find("libstdc++"), std::string::npos) << split.err;

    const ProcessResult version = traced({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_FALSE(loadsFfmpeg(version)) << version.err;
}

// A program that asks for the audio tools, copied into a folder of its own.
class ModuleLoading : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(folder());
        copyExecutable(TESMORO_AUDIO_PROBE, folder() / "probe");
    }

    fs::path folder() const { return m_temp / "bin"; }
    fs::path besideProgram() const { return folder() / kAudioModuleFile; }
    fs::path installed() const { return fs::path(TESMORO_AUDIO_MODULE_DIR) / kAudioModuleFile; }

    ProcessResult probe(const std::vector<std::string>& environment = {}) const {
        fs::create_directories(m_temp / "capture");
        return testing::runProgram(
            {folder() / "probe", {}, folder(), m_temp / "capture", std::nullopt, {}, environment});
    }

    // The failure's facts as the probe prints them.
    static std::string missing(const fs::path& path, const std::string& reason) {
        return "kind " + std::to_string(static_cast<int>(FailureKind::AudioModuleMissing)) +
               "\npath " + path.string() + "\nvalue " + kAudioPackage + "\nreason " + reason + "\n";
    }

    testing::TempFolder m_temp;
};

TEST_F(ModuleLoading, LoadsTheModuleBesideTheProgram) {
    fs::copy_file(TESMORO_AUDIO_MODULE, besideProgram());
    const ProcessResult result = probe(kTraceLoading);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "loaded\n");
    EXPECT_TRUE(loadsFfmpeg(result)) << result.err;
}

TEST_F(ModuleLoading, NamesThePackageWhenTheModuleIsMissing) {
    if (fs::exists(installed()))
        GTEST_SKIP() << "the package is installed at " << installed();
    const ProcessResult result = probe();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(
        result.out,
        missing(installed(), installed().string() +
                                 ": cannot open shared object file: No such file or directory"));
}

TEST_F(ModuleLoading, NamesThePackageWhenTheModuleCannotBeLoaded) {
    struct Case {
        const char* name;
        std::string module;  // the file put where the module belongs
        std::string reason;
    };
    const fs::path needsGone = TESMORO_STAND_IN_NEEDS_LIBRARY;
    const Case cases[] = {
        {"a library it needs is missing", testing::readFile(needsGone),
         std::string(TESMORO_GONE_LIBRARY_NAME) +
             ": cannot open shared object file: No such file or directory"},
        {"no entry point", testing::readFile(TESMORO_STAND_IN_WITHOUT_ENTRY),
         besideProgram().string() + ": undefined symbol: " + kAudioModuleEntry},
        {"text longer than a library's header", std::string(100, 'x'),
         besideProgram().string() + ": invalid ELF header"},
        {"text shorter than a library's header", "not a library\n",
         besideProgram().string() + ": file too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeFile(besideProgram(), c.module);
        const ProcessResult result = probe();
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, missing(besideProgram(), c.reason));
    }
}

}  // namespace
}  // namespace tesmoro
