// Where the programs find the audio module without anyone copying it: the programs of
// the build folder as built, and an install in a folder of its own, where the module
// sits in the library folder named from the programs' folder.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_tools.h"
#include "tests/audio/recordings.h"
#include "tests/support/byte_files.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;

// The dynamic loader names each library it opens, with its path, on standard error.
const std::vector<std::string> kTraceLoading = {"LD_DEBUG=files"};

// The module the loader reaches from a program in `folder`, when nothing is beside it.
fs::path moduleFrom(const fs::path& folder) {
    return (folder / TESMORO_AUDIO_MODULE_FROM_PROGRAMS / kAudioModuleFile).lexically_normal();
}

bool opened(const ProcessResult& result, const fs::path& module) {
    return result.err.find("file=" + module.string() + " ") != std::string::npos;
}

// Every program of the build folder reaches the module that was built, not a copy.
TEST(ModuleHome, EveryBuiltProgramReachesTheBuiltModule) {
    std::vector<fs::path> programs = {TESMORO_SPLIT_AS_BUILT};
    if (std::string(TESMORO_WINDOW_AS_BUILT) != "")
        programs.emplace_back(TESMORO_WINDOW_AS_BUILT);
    for (const fs::path& program : programs) {
        SCOPED_TRACE(program.string());
        const fs::path module = moduleFrom(program.parent_path());
        ASSERT_TRUE(fs::exists(module)) << module;
        EXPECT_TRUE(fs::equivalent(module, TESMORO_AUDIO_MODULE));
    }
}

// tesmoro-split where it was built loads that module for --chapters: a WAV file has no
// chapters, which only the module can tell, and nothing names the missing package.
TEST(ModuleHome, TheBuiltSplitProgramLoadsTheModule) {
    const testing::TempFolder temp;
    fs::create_directory(temp / "capture");
    testing::writeWav(temp / "tone.wav", testing::burstPlan(2.0));
    testing::writeFile(temp / "song.lrc", "[00:01.00]a\r\n");
    const ProcessResult result =
        testing::runProgram({TESMORO_SPLIT_AS_BUILT,
                             {"-o", temp.folderText(), "--chapters", "tone.wav", "song.lrc"},
                             temp.path(),
                             temp / "capture",
                             std::nullopt,
                             {},
                             kTraceLoading});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(opened(result, fs::canonical(TESMORO_AUDIO_MODULE))) << result.err;
    EXPECT_EQ(result.err.find(std::string("needs the package ") + kAudioPackage), std::string::npos)
        << result.err;
}

// An install unpacked anywhere, bin/ and the library folder side by side as the package
// lays them out: the program finds the module there, not where the install was meant
// to go.
TEST(ModuleHome, AnInstallInAFolderOfItsOwnFindsItsModule) {
    const testing::TempFolder temp;
    const fs::path bin = temp / "bin";
    fs::create_directories(bin);
    fs::create_directory(temp / "capture");
    fs::copy_file(TESMORO_AUDIO_PROBE, bin / "probe");
    fs::permissions(bin / "probe", fs::perms::owner_all);
    const fs::path module = moduleFrom(bin);
    ASSERT_EQ(module.string().rfind(temp.path().string() + "/", 0), 0u) << module;
    fs::create_directories(module.parent_path());
    fs::copy_file(TESMORO_AUDIO_MODULE, module);

    const ProcessResult result = testing::runProgram(
        {bin / "probe", {}, bin, temp / "capture", std::nullopt, {}, kTraceLoading});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "loaded\n");
    EXPECT_TRUE(opened(result, module)) << result.err;
}

}  // namespace
}  // namespace tesmoro
