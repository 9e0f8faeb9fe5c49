/*
 * Tests OutputEncoder and the encoding names. The encoder turns engine text into the bytes of the
 * output encoding one line at a time. beginLine sets the line that failures report, add passes
 * pieces of text to a Sink as they convert, and endLine finishes the line. Engine text read from
 * UTF-16 input is UTF-8, as the cases with that input show. mark gives the byte-order mark to
 * write first, and check tests a text without writing it. The encoded helper feeds a text in
 * pieces of a given size so that characters fall across pieces.
 */
#include "engine/output_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/same_bytes.h"

namespace tesmoro {
namespace {

using testing::sameBytes;

// `text` of input line 1 through an encoder, in pieces of `size` bytes (0: whole).
std::string encoded(TextEncoding input, OutputEncoding output, std::string_view text,
                    std::size_t size = 0) {
    // "song.lrc" is the path that any failure from this encoder would name.
    OutputEncoder encoder(input, output, "song.lrc");
    std::string out;
    const OutputEncoder::Sink sink = [&out](std::string_view bytes) { out.append(bytes); };
    encoder.beginLine(1);
    // Size 0 becomes text.size() + 1, so the loop below runs once with the whole text. For empty
    // text it runs not at all and only endLine is called.
    if (size == 0)
        size = text.size() + 1;
    // substr clamps the last piece: five bytes in pieces of 2 go as 2, 2 and 1.
    for (std::size_t at = 0; at < text.size(); at += size)
        encoder.add(text.substr(at, size), sink);
    encoder.endLine(sink);
    return out;
}

TEST(OutputEncoding, ReadsTheNamesOfTheCommandLine) {
    for (const auto encoding :
         {OutputEncoding::Same, OutputEncoding::Utf8, OutputEncoding::Utf8Bom, OutputEncoding::Gbk,
          OutputEncoding::Utf16Le, OutputEncoding::Utf16Be}) {
        // Every value's name must read back as that same value.
        EXPECT_EQ(outputEncodingNamed(outputEncodingName(encoding)), encoding);
    }
    // Besides the names above, "utf-8-bom" is accepted. The refusals show that case and spelling
    // must match, and a trailing space is not ignored.
    EXPECT_EQ(outputEncodingNamed("utf-8-bom"), OutputEncoding::Utf8Bom);
    for (const char* name : {"", "UTF-8", "utf8", "gb2312", "gb18030", "utf-16", "same "})
        EXPECT_EQ(outputEncodingNamed(name), std::nullopt) << name;
}

TEST(OutputEncoding, MarksEachEncodingThatHasOne) {
    struct Case {
        TextEncoding input;
        OutputEncoding output;
        std::string mark;
    };
    // Same keeps the input's own mark: none for GBK, and the UTF-8 or UTF-16 mark otherwise. Utf8
    // never has a mark, while Utf8Bom has one even from GBK input.
    const std::vector<Case> cases{
        {TextEncoding::Gbk, OutputEncoding::Same, ""},
        {TextEncoding::Utf8, OutputEncoding::Same, "\xEF\xBB\xBF"},
        {TextEncoding::Utf16Le, OutputEncoding::Same, "\xFF\xFE"},
        {TextEncoding::Utf16Be, OutputEncoding::Same, "\xFE\xFF"},
        {TextEncoding::Utf8, OutputEncoding::Utf8, ""},
        {TextEncoding::Gbk, OutputEncoding::Utf8Bom, "\xEF\xBB\xBF"},
        {TextEncoding::Utf8, OutputEncoding::Gbk, ""},
        {TextEncoding::Gbk, OutputEncoding::Utf16Le, "\xFF\xFE"},
        {TextEncoding::Utf16Le, OutputEncoding::Utf16Be, "\xFE\xFF"},
    };
    for (const Case& c : cases) {
        // Built without a path, since mark needs no failure facts.
        OutputEncoder encoder(c.input, c.output);
        EXPECT_TRUE(sameBytes(encoder.mark(), c.mark));
    }
}

TEST(OutputEncoding, ConvertsTheEngineTextToThePiecesEncoding) {
    struct Case {
        const char* name;
        TextEncoding input;
        OutputEncoding output;
        std::string text;
        std::string expected;
    };
    // "[00:01.00]中文€" in each form; GBK writes the euro sign as the one byte 80.
    const std::string tag = "[00:01.00]";
    const std::string gbk = tag + "\xD6\xD0\xCE\xC4\x80";
    const std::string utf8 = tag + "\xE4\xB8\xAD\xE6\x96\x87\xE2\x82\xAC";
    // Widens the ASCII tag into two-byte units, the zero byte second when little and first
    // otherwise, then appends units already in order.
    const auto utf16 = [&tag](bool little, std::string units) {
        std::string out;
        for (const char c : tag)
            out += little ? std::string{c, '\0'} : std::string{'\0', c};
        return out + units;
    };
    const std::string le = utf16(true, std::string("\x2D\x4E\x87\x65\xAC\x20", 6));
    const std::string be = utf16(false, std::string("\x4E\x2D\x65\x87\x20\xAC", 6));
    // Cases with UTF-16 input take the UTF-8 form as their text, because that is what the engine
    // holds for such input. Same then writes UTF-16 in the input's byte order.
    const std::vector<Case> cases{
        {"GBK as it is", TextEncoding::Gbk, OutputEncoding::Same, gbk, gbk},
        {"GBK to UTF-8", TextEncoding::Gbk, OutputEncoding::Utf8, gbk, utf8},
        {"GBK to UTF-8 with mark", TextEncoding::Gbk, OutputEncoding::Utf8Bom, gbk, utf8},
        {"GBK to GBK", TextEncoding::Gbk, OutputEncoding::Gbk, gbk, gbk},
        {"GBK to UTF-16LE", TextEncoding::Gbk, OutputEncoding::Utf16Le, gbk, le},
        {"GBK to UTF-16BE", TextEncoding::Gbk, OutputEncoding::Utf16Be, gbk, be},
        {"UTF-8 as it is", TextEncoding::Utf8, OutputEncoding::Same, utf8, utf8},
        {"UTF-8 to UTF-8", TextEncoding::Utf8, OutputEncoding::Utf8, utf8, utf8},
        {"UTF-8 to GBK", TextEncoding::Utf8, OutputEncoding::Gbk, utf8, gbk},
        {"UTF-8 to UTF-16LE", TextEncoding::Utf8, OutputEncoding::Utf16Le, utf8, le},
        {"UTF-16LE back to itself", TextEncoding::Utf16Le, OutputEncoding::Same, utf8, le},
        {"UTF-16BE back to itself", TextEncoding::Utf16Be, OutputEncoding::Same, utf8, be},
        {"UTF-16LE to UTF-16BE", TextEncoding::Utf16Le, OutputEncoding::Utf16Be, utf8, be},
        {"UTF-16LE to GBK", TextEncoding::Utf16Le, OutputEncoding::Gbk, utf8, gbk},
        {"UTF-16BE to UTF-8", TextEncoding::Utf16Be, OutputEncoding::Utf8, utf8, utf8},
        {"a character past U+FFFF to UTF-16", TextEncoding::Utf8, OutputEncoding::Utf16Be,
         "\xF0\x9F\x98\x80", std::string("\xD8\x3D\xDE\x00", 4)},
        {"empty", TextEncoding::Gbk, OutputEncoding::Utf16Le, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameBytes(encoded(c.input, c.output, c.text), c.expected));
        // A piece may end inside a character; it waits for the rest.
        for (const std::size_t size : {1, 2, 3, 5}) {
            SCOPED_TRACE("pieces of " + std::to_string(size));
            EXPECT_TRUE(sameBytes(encoded(c.input, c.output, c.text, size), c.expected));
        }
    }
}

TEST(OutputEncoding, ConvertsALongLineInSlices) {
    // Longer than one slice, with a character across every slice border there is.
    std::string gbk;
    // 20000 repeats of a three-byte pattern make 60000 bytes of GBK, with the UTF-8 form below
    // having four bytes a repeat.
    for (int i = 0; i < 20000; ++i)
        gbk += "a\xD6\xD0";
    std::string utf8;
    for (int i = 0; i < 20000; ++i)
        utf8 += "a\xE4\xB8\xAD";
    EXPECT_TRUE(sameBytes(encoded(TextEncoding::Gbk, OutputEncoding::Utf8, gbk), utf8));
    EXPECT_TRUE(sameBytes(encoded(TextEncoding::Utf8, OutputEncoding::Gbk, utf8), gbk));
    // GBK to GBK over the same length must also come out unchanged.
    EXPECT_TRUE(sameBytes(encoded(TextEncoding::Gbk, OutputEncoding::Gbk, gbk), gbk));
}

TEST(OutputEncoding, FailsOnACharacterItCannotCarry) {
    struct Case {
        const char* name;
        TextEncoding input;
        OutputEncoding output;
        std::string text;
        FailureKind kind;
        std::string value;
    };
    // Undecodable failures carry an empty value. Unencodable ones carry the character as "U+" with
    // at least four hex digits, as in "U+00C0". A GBK lead byte followed by a space, or by
    // nothing, is undecodable.
    const std::vector<Case> cases{
        {"a GBK pair with no character", TextEncoding::Gbk, OutputEncoding::Utf8, "ok\xA1\x40",
         FailureKind::Undecodable, ""},
        {"a GBK lead byte before a blank", TextEncoding::Gbk, OutputEncoding::Utf16Le, "\x81 x",
         FailureKind::Undecodable, ""},
        {"a GBK lead byte at the end", TextEncoding::Gbk, OutputEncoding::Utf8, "x\x81",
         FailureKind::Undecodable, ""},
        {"FF in GBK", TextEncoding::Gbk, OutputEncoding::Gbk, "x\xFF", FailureKind::Undecodable,
         ""},
        {"an overlong UTF-8 form", TextEncoding::Utf8, OutputEncoding::Utf8, "\xC0\x80",
         FailureKind::Undecodable, ""},
        {"a UTF-8 surrogate", TextEncoding::Utf8, OutputEncoding::Utf16Le, "\xED\xA0\x80",
         FailureKind::Undecodable, ""},
        {"a continuation byte alone", TextEncoding::Utf8, OutputEncoding::Gbk, "a\x80",
         FailureKind::Undecodable, ""},
        {"UTF-8 cut at the end", TextEncoding::Utf8, OutputEncoding::Utf8Bom, "a\xE4\xB8",
         FailureKind::Undecodable, ""},
        {"an emoji in GBK", TextEncoding::Utf8, OutputEncoding::Gbk, "ok \xF0\x9F\x98\x80",
         FailureKind::Unencodable, "U+1F600"},
        {"a letter GBK lacks", TextEncoding::Utf16Le, OutputEncoding::Gbk, "\xC3\x80",
         FailureKind::Unencodable, "U+00C0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Size 0 adds the whole text at once, and size 1 adds it byte by byte. For "UTF-8 cut at
        // the end" the failure can only come from endLine.
        for (const std::size_t size : {0, 1}) {
            OutputEncoder encoder(c.input, c.output, "in/song.lrc");
            const OutputEncoder::Sink sink = [](std::string_view) {};
            encoder.beginLine(12);
            try {
                // With size 0 the step is the whole length, so the loop runs once.
                for (std::size_t at = 0; at < c.text.size(); at += size == 0 ? c.text.size() : 1)
                    encoder.add(std::string_view(c.text).substr(at, size == 0 ? c.text.size() : 1),
                                sink);
                encoder.endLine(sink);
                // Reached only if neither add nor endLine threw.
                ADD_FAILURE() << "no failure";
            } catch (const JobFailure& failure) {
                EXPECT_EQ(failure.facts().kind, c.kind);
                // The line is the one given to beginLine, 12, not a count of the text's own lines.
                EXPECT_EQ(failure.facts().line, 12u);
                EXPECT_EQ(failure.facts().path, "in/song.lrc");
                EXPECT_EQ(failure.facts().value, c.value);
            }
        }
    }
}

TEST(OutputEncoding, ChecksATextWithoutWritingIt) {
    OutputEncoder encoder(TextEncoding::Utf8, OutputEncoding::Gbk, "song.lrc");
    // check takes the line to report as its second argument.
    EXPECT_NO_THROW(encoder.check("\xE4\xB8\xAD", 3));
    try {
        encoder.check("\xE2\x82\xAC and \xF0\x9F\x98\x80", 4);
        ADD_FAILURE() << "no failure";
    } catch (const JobFailure& failure) {
        EXPECT_EQ(failure.facts().kind, FailureKind::Unencodable);
        EXPECT_EQ(failure.facts().value, "U+1F600");
        EXPECT_EQ(failure.facts().line, 4u);
    }
    // Today's output never fails: GBK and UTF-8 bytes pass as they stand.
    OutputEncoder same(TextEncoding::Gbk, OutputEncoding::Same);
    EXPECT_NO_THROW(same.check("\xFF\x81", 1));
}

}  // namespace
}  // namespace tesmoro
