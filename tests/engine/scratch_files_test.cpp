#include "engine/scratch_location.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace tesmoro {
namespace {

using testing::TempFolder;

const auto kMayWrite = [](const std::filesystem::path&) { return true; };
const auto kMayNotWrite = [](const std::filesystem::path&) { return false; };

TEST(ScratchLocation, UsesTheProgramFolderWhenWritable) {
    TempFolder home;
    EXPECT_EQ(chooseScratchDirectory("/opt/tesmoro", kMayWrite, {"", home.path().string()}),
              "/opt/tesmoro");
    EXPECT_FALSE(std::filesystem::exists(home / ".cache"));
}

TEST(ScratchLocation, UsesAPrivateCacheFolderOtherwise) {
    struct Case {
        const char* name;
        bool setXdg;
        std::string xdgRelative;  // relative XDG values are ignored
        std::filesystem::path expectedUnderHome;
    };
    const Case cases[] = {
        {"xdg cache home", true, "", "xdg/tesmoro"},
        {"default cache", false, "", ".cache/tesmoro"},
        {"relative xdg value ignored", false, "relative", ".cache/tesmoro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        ScratchEnvironment environment{c.setXdg ? (home / "xdg").string() : c.xdgRelative,
                                       home.path().string()};
        const auto folder = chooseScratchDirectory("/usr/bin", kMayNotWrite, environment);
        EXPECT_EQ(folder, home.path() / c.expectedUnderHome);
        ASSERT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        // A second split finds the folder in place.
        EXPECT_EQ(chooseScratchDirectory("/usr/bin", kMayNotWrite, environment), folder);
    }
}

TEST(ScratchLocation, FallsBackToTheProgramFolderWithoutAHome) {
    EXPECT_EQ(chooseScratchDirectory("/usr/bin", kMayNotWrite, {"", ""}), "/usr/bin");
}

TEST(ScratchLocation, TellsWhereTheExecutableIs) {
    const auto folder = executableDirectory(nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder / "tesmoro_engine_tests"));
    EXPECT_TRUE(mayWriteTo(folder));
    EXPECT_FALSE(mayWriteTo(folder / "no such folder"));
}

}  // namespace
}  // namespace tesmoro
