/*
 * Tests InputText and InputFile. InputText wraps a ByteSource and reports the encoding found from
 * a leading mark. Its read hands out GBK bytes unchanged, UTF-8 without its mark, and UTF-16
 * turned into UTF-8. On ill-formed UTF-16 it throws JobFailure carrying the path and line.
 * readText drives it through TrickleSource at several read sizes, so marks, code units and
 * surrogate pairs fall across reads, and it keeps every byte handed out before a failure.
 * InputFile is tried on a regular file, a FIFO, a folder, a device and paths that cannot be
 * opened, and each failure names the path as given.
 */
#include "engine/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/byte_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_text.h"

namespace tesmoro {
namespace {

using testing::TempFolder;
using testing::utf16be;
using testing::utf16le;
using testing::writeFile;

// Hands out at most `step` bytes per read, as a slow file would.
class TrickleSource : public ByteSource {
public:
    TrickleSource(std::string bytes, std::size_t step) : m_bytes(std::move(bytes)), m_step(step) {}
    // The count is the smallest of the caller's room, the step and what is left. Once m_at reaches
    // the end, the count is 0, which readText takes as the end of input. m_at only grows by a
    // count bounded by the remainder, so the subtraction cannot wrap.
    std::size_t read(char* into, std::size_t size) override {
        const std::size_t count = std::min({size, m_step, m_bytes.size() - m_at});
        std::copy_n(m_bytes.data() + m_at, count, into);
        m_at += count;
        return count;
    }

private:
    std::string m_bytes;
    std::size_t m_step;
    std::size_t m_at = 0;
};

// Everything one pass through an InputText produced. The Gbk default is always overwritten from
// input.encoding() before any read.
struct ReadText {
    TextEncoding encoding = TextEncoding::Gbk;
    std::string text;  // every byte handed out before any failure
    std::optional<FailureFacts> failure;
};

ReadText readText(const std::string& bytes, std::size_t step) {
    TrickleSource file(bytes, step);
    InputText input(file, "song.lrc");
    ReadText result;
    // Asked before the first read, so the expected encodings below hold only if the mark is known
    // once InputText is built.
    result.encoding = input.encoding();
    // Seven bytes is shorter than most cases' text, so read is called several times and the UTF-8
    // output is cut at odd points independent of the source step.
    char buffer[7];
    try {
        // The loop stops when read returns 0. A throw leaves result.text holding everything
        // appended so far, which the failure test compares.
        for (std::size_t count; (count = input.read(buffer, sizeof buffer)) != 0;)
            result.text.append(buffer, count);
    } catch (const JobFailure& failure) {
        result.failure = failure.facts();
    }
    return result;
}

TEST(InputText, FindsTheMarkAndTurnsUtf16IntoUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        std::string text;
    };
    // A lone FF not followed by FE is no UTF-16 mark, so the bytes stay GBK. An empty input is
    // GBK. A UTF-16 mark with nothing after it still sets the encoding and yields no text.
    const Case cases[] = {
        {"GBK as it stands", "[00:01.00]\xC4\xE3\r\n", TextEncoding::Gbk, "[00:01.00]\xC4\xE3\r\n"},
        {"UTF-8 without its mark", "\xEF\xBB\xBF[a]\xE4\xBD\xA0", TextEncoding::Utf8,
         "[a]\xE4\xBD\xA0"},
        {"a lone FF is GBK", "\xFF[", TextEncoding::Gbk, "\xFF["},
        {"empty", "", TextEncoding::Gbk, ""},
        {"UTF-16 LE", "\xFF\xFE" + utf16le("[0]\r\n") + "\x60\x4F", TextEncoding::Utf16Le,
         "[0]\r\n\xE4\xBD\xA0"},
        {"UTF-16 BE", "\xFE\xFF" + utf16be("[0]\n") + "\x4F\x60", TextEncoding::Utf16Be,
         "[0]\n\xE4\xBD\xA0"},
        {"a surrogate pair is one character", "\xFF\xFE\x3C\xD8\xB5\xDF" + utf16le("a"),
         TextEncoding::Utf16Le,
         "\xF0\x9F\x8E\xB5"
         "a"},
        {"UTF-16 mark alone", "\xFE\xFF", TextEncoding::Utf16Be, ""},
    };
    for (const Case& c : cases) {
        // Steps of 1 and 3 split the two- and three-byte marks and every two-byte unit. A step of
        // 1000 delivers each case in one read.
        for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(step) + " bytes a read");
            const ReadText read = readText(c.bytes, step);
            EXPECT_EQ(read.encoding, c.encoding);
            EXPECT_EQ(read.text, c.text);
            EXPECT_FALSE(read.failure.has_value());
        }
    }
}

TEST(InputText, FailsAtTheLineOfIllFormedUtf16AfterEverythingBeforeIt) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;  // handed out before the failure
        std::size_t line;
    };
    const Case cases[] = {
        {"lone low surrogate",
         "\xFF\xFE" + utf16le("a\r\nb\r\nc") + std::string("\x00\xDC", 2) + utf16le("d"),
         "a\r\nb\r\nc", 3},
        {"high surrogate before a letter", "\xFF\xFE" + utf16le("a\nb") + "\x3C\xD8" + utf16le("x"),
         "a\nb", 2},
        {"high surrogate at the end", "\xFE\xFF" + utf16be("a\r") + "\xD8\x3C", "a\r", 2},
        {"odd byte count", "\xFF\xFE" + utf16le("a\r\n\r\nb") + "c", "a\r\n\r\nb", 3},
        {"odd byte count right after a line end", "\xFF\xFE" + utf16le("a\n") + "c", "a\n", 2},
        {"high surrogate then half a unit", "\xFF\xFE\x3C\xD8\xB5", "", 1},
    };
    for (const Case& c : cases) {
        for (const std::size_t step : {std::size_t{1}, std::size_t{1000}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(step) + " bytes a read");
            const ReadText read = readText(c.bytes, step);
            EXPECT_EQ(read.text, c.text);
            ASSERT_TRUE(read.failure.has_value());
            EXPECT_EQ(read.failure->kind, FailureKind::IllFormedUtf16);
            EXPECT_EQ(read.failure->path, "song.lrc");
            EXPECT_EQ(read.failure->line, c.line);
        }
    }
}

TEST(InputFile, ReadsOnlyARegularFileAndNamesThePathAsGiven) {
    TempFolder folder;
    writeFile(folder / "song.lrc", "[00:01.00]a\r\n");
    // The FIFO must be created for the test to mean anything, so a failed mkfifo stops it here.
    ASSERT_EQ(::mkfifo((folder / "pipe.lrc").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "album.lrc");
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::optional<FailureKind> kind;
        int systemError;
    };
    const Case cases[] = {
        {"regular file", folder / "song.lrc", std::nullopt, 0},
        // Opening a FIFO for reading would wait for a writer; it is refused at once.
        {"FIFO", folder / "pipe.lrc", FailureKind::InputNotAFile, 0},
        {"folder", folder / "album.lrc", FailureKind::InputNotAFile, 0},
        {"device", "/dev/zero", FailureKind::InputNotAFile, 0},
        {"missing", folder / "gone.lrc", FailureKind::OpenInput, ENOENT},
        {"through a file", folder / "song.lrc" / "x.lrc", FailureKind::OpenInput, ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The second argument is the path used in failure facts. Every case expects it back
            // unchanged, not the real path.
            InputFile file(c.path, "as typed.lrc");
            char buffer[64];
            // 13 is the length of "[00:01.00]a\r\n": ten for the tag, one letter, CR and LF. The
            // 64-byte buffer takes it in one read.
            EXPECT_EQ(file.read(buffer, sizeof buffer), 13u);
            // Reached only if construction did not throw, which only the regular-file case allows.
            EXPECT_FALSE(c.kind.has_value());
        } catch (const JobFailure& failure) {
            ASSERT_TRUE(c.kind.has_value());
            EXPECT_EQ(failure.facts().kind, *c.kind);
            EXPECT_EQ(failure.facts().path, "as typed.lrc");
            // Not-a-file refusals carry 0. Open failures carry the errno: ENOENT for a missing
            // file, ENOTDIR when a regular file stands where a folder must be.
            EXPECT_EQ(failure.facts().systemError, c.systemError);
        }
    }
}

}  // namespace
}  // namespace tesmoro
