#include "engine/output_naming.h"

#include <gtest/gtest.h>

#include <string>

namespace tesmoro {
namespace {

TEST(OutputNaming, DerivesFolderAndPrefixFromThePath) {
    struct Case {
        std::string path;
        char separator;
        std::optional<OutputNames> expected;
    };
    const auto names = [](std::string folder, std::string prefix) {
        return std::optional<OutputNames>(OutputNames{std::move(folder), std::move(prefix)});
    };
    const Case cases[] = {
        {"D:\\Music\\song.lrc", '\\', names("D:\\Music\\", "song")},
        {"C:\\a.lrc", '\\', names("C:\\", "a")},
        {"D:\\x\\my.song.txt", '\\', names("D:\\x\\", "my.song")},
        {"song.lrc", '\\', names("", "song")},
        {"a.lrc", '\\', names("", "a")},
        {"C:\\a\\.lrc", '\\', names("C:\\a\\", "")},
        {".lrc", '\\', std::nullopt},
        {"D:\\Music\\song.lrc2", '\\', std::nullopt},
        {"D:\\Music\\song.lr", '\\', std::nullopt},
        {"C:\\a.bc\\", '\\', std::nullopt},
        {"/music/song.lrc", '/', names("/music/", "song")},
        {"/music/dir.old", '/', names("/music/", "dir")},
        {"/a.lrc", '/', names("/", "a")},
        {"D:\\Music\\song.lrc", '/', names("", "D:\\Music\\song")},
        // Positions are characters: a three-character Chinese extension counts as three.
        {"/歌词/歌曲.歌词文", '/', names("/歌词/", "歌曲")},
        {"/歌词/歌曲.lrc", '/', names("/歌词/", "歌曲")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = deriveOutputNames(c.path, c.separator);
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (result) {
            EXPECT_EQ(result->folder, c.expected->folder);
            EXPECT_EQ(result->prefix, c.expected->prefix);
        }
    }
}

TEST(OutputNaming, UsesTheSystemSeparatorByDefault) {
    const auto result = deriveOutputNames("/srv/lyrics/song.lrc");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->folder, "/srv/lyrics/");
    EXPECT_EQ(result->prefix, "song");
}

}  // namespace
}  // namespace tesmoro
