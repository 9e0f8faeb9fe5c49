// The encoding the pieces are written in, and the conversion of the engine's text (the
// input's GBK bytes, or UTF-8 for UTF-8 and UTF-16 input) into it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/characters.h"
#include "engine/job_failure.h"

namespace tesmoro {

/// `Same` writes the pieces as the input is written: GBK bytes as they stand, UTF-8 with
/// its mark, UTF-16 in its own form with its mark.
enum class OutputEncoding { Same, Utf8, Utf8Bom, Gbk, Utf16Le, Utf16Be };

/// The encoding a name of the command line gives: "same", "utf-8", "utf-8-bom", "gbk",
/// "utf-16le", "utf-16be" (lower case as written here); empty for any other name.
std::optional<OutputEncoding> outputEncodingNamed(std::string_view name);

/// Every encoding the pieces can be written in, `Same` first.
std::vector<OutputEncoding> outputEncodings();

/// Their names as a sentence: "same, utf-8, ... or utf-16be".
std::string outputEncodingChoices();

/// The name outputEncodingNamed() reads for `encoding`.
std::string_view outputEncodingName(OutputEncoding encoding);

/// Turns the engine's text of an input into the bytes of its pieces, line by line: a line
/// is handed over in any number of pieces (the tag, the text, the line end), and its
/// converted bytes go to the sink as they come, so a long line is never held twice.
///
/// For `Same` the bytes pass as they are (UTF-16 input: turned back into its UTF-16
/// form). Otherwise each character is decoded in the input's encoding (GBK through the C
/// library's iconv "GBK" table, the one the input is written in; UTF-8 by its own rules)
/// and written in the target's. A target that is the engine's own encoding (GBK input to
/// "gbk", UTF-8 or UTF-16 input to "utf-8" or "utf-8-bom") gets the bytes unchanged once
/// they decode.
class OutputEncoder {
public:
    using Sink = std::function<void(std::string_view)>;

    /// `input` is the input file's encoding; failures name `inputPath`.
    OutputEncoder(TextEncoding input, OutputEncoding output, std::string inputPath = {});
    ~OutputEncoder();
    OutputEncoder(const OutputEncoder&) = delete;
    OutputEncoder& operator=(const OutputEncoder&) = delete;

    /// The mark every piece starts with, empty when none: the input's own for `Same`,
    /// EF BB BF for utf-8-bom, FF FE for utf-16le, FE FF for utf-16be.
    std::string_view mark() const { return m_mark; }

    /// Starts a line that came from input line `line` (1-based; named in failures).
    void beginLine(std::size_t line);
    /// Converts the next bytes of the line into `sink`. Throws JobFailure: Undecodable
    /// when a character does not decode in the input's encoding, Unencodable (with its
    /// name, "U+20AC", as `value`) when a character has no form in the target's; both
    /// with the line. A character cut by the end of `bytes` waits for the next call.
    void add(std::string_view bytes, const Sink& sink);
    /// Ends the line; a character still cut short fails as Undecodable.
    void endLine(const Sink& sink);

    /// Throws as add() and endLine() would for `text` of input line `line`; writes nothing.
    void check(std::string_view text, std::size_t line);

private:
    enum class Route {
        Pass,       // bytes as they stand
        CheckUtf8,  // UTF-8 checked, then passed
        CheckGbk,   // GBK checked, then passed
        Convert,    // decoded to UTF-8 (GBK) or checked (UTF-8), then encoded
    };

    void convertChunk(std::string_view chunk, bool last, const Sink& sink);
    std::size_t decodeToUtf8(std::string_view chunk, bool last, std::string& utf8);
    std::size_t checkedUtf8Length(std::string_view chunk, bool last) const;
    void encodeUtf8(std::string_view utf8, const Sink& sink);
    [[noreturn]] void fail(FailureKind kind, std::string value = {}) const;

    TextEncoding m_input;
    TextEncoding m_target;  // what Convert writes: GBK, UTF-8 or a UTF-16 form
    std::string m_inputPath;
    std::string m_mark;
    Route m_route = Route::Pass;
    void* m_decoder = nullptr;  // iconv_t from GBK to UTF-8, when GBK is decoded
    void* m_encoder = nullptr;  // iconv_t from UTF-8 to GBK, when GBK is written
    std::size_t m_line = 0;
    std::string m_pending;  // a character's first bytes, cut by the end of a piece
    std::string m_chunk;
    std::string m_utf8;
    std::string m_out;
};

}  // namespace tesmoro
