/*
 * Converts the engine's text of an input, line by line, into the bytes of its pieces in the chosen
 * encoding, and maps those encodings to and from their command-line names through one table. The
 * constructor picks a route from the input and output encodings and opens at most one iconv
 * handle, which the destructor closes. Each line goes through beginLine(), any number of add()
 * calls, then endLine(). add() feeds slices to convertChunk(), and the first bytes of a character
 * cut at a slice's end wait in m_pending for the next slice. Every failure throws JobFailure
 * naming the input path and the current line.
 */
#include "engine/output_encoding.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <utility>

#include <iconv.h>

namespace tesmoro {

namespace {

// Bytes converted at a time: a long line goes through in slices of this size.
constexpr std::size_t kChunk = 16 * 1024;

// outputEncodings() lists and outputEncodingChoices() writes the encodings in this order, with
// "same" first.
constexpr std::array<std::pair<OutputEncoding, std::string_view>, 6> kNames{{
    {OutputEncoding::Same, "same"},
    {OutputEncoding::Utf8, "utf-8"},
    {OutputEncoding::Utf8Bom, "utf-8-bom"},
    {OutputEncoding::Gbk, "gbk"},
    {OutputEncoding::Utf16Le, "utf-16le"},
    {OutputEncoding::Utf16Be, "utf-16be"},
}};

iconv_t asIconv(void* handle) {
    return static_cast<iconv_t>(handle);
}

void* openIconv(const char* to, const char* from) {
    const iconv_t handle = ::iconv_open(to, from);
    // iconv_open reports failure as (iconv_t)-1; that becomes nullptr, which the constructor
    // treats as failure and the destructor as nothing to close.
    return handle == reinterpret_cast<iconv_t>(-1) ? nullptr : handle;
}

// "U+20AC" for the character that well-formed UTF-8 starts with.
std::string characterName(std::string_view utf8) {
    const std::uint32_t code = decodeUtf8(utf8).code;
    char digits[8];
    // to_chars writes lower-case hex without leading zeros, so the digits are upper-cased and
    // padded to four: 0xe9 gives "U+00E9", and 0x1f600 keeps its five digits as "U+1F600".
    const auto end = std::to_chars(digits, digits + sizeof digits, code, 16).ptr;
    std::string name = "U+";
    name.append(static_cast<std::size_t>(4 - std::min<std::ptrdiff_t>(4, end - digits)), '0');
    for (const char* c = digits; c != end; ++c)
        name += *c >= 'a' && *c <= 'f' ? static_cast<char>(*c - 'a' + 'A') : *c;
    return name;
}

}  // namespace

std::optional<OutputEncoding> outputEncodingNamed(std::string_view name) {
    // Names must match exactly, so "UTF-8" is not found.
    for (const auto& [encoding, text] : kNames) {
        if (text == name)
            return encoding;
    }
    return std::nullopt;
}

std::vector<OutputEncoding> outputEncodings() {
    std::vector<OutputEncoding> encodings;
    for (const auto& [encoding, text] : kNames)
        encodings.push_back(encoding);
    return encodings;
}

std::string outputEncodingChoices() {
    std::string choices;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        // The last name is joined with " or " and the others with ", ", which gives "same, utf-8,
        // utf-8-bom, gbk, utf-16le or utf-16be".
        if (i > 0)
            choices += i + 1 == kNames.size() ? " or " : ", ";
        choices += kNames[i].second;
    }
    return choices;
}

std::string_view outputEncodingName(OutputEncoding encoding) {
    for (const auto& [known, text] : kNames) {
        if (known == encoding)
            return text;
    }
    // An encoding missing from kNames gives an empty name.
    return {};
}

OutputEncoder::OutputEncoder(TextEncoding input, OutputEncoding output, std::string inputPath)
    : m_input(input), m_target(input), m_inputPath(std::move(inputPath)) {
    // m_target starts as the input's encoding, so `Same` with UTF-16 input converts its UTF-8 text
    // back to that UTF-16 form. m_mark stays empty for the gbk target.
    const bool gbkInput = input == TextEncoding::Gbk;
    switch (output) {
        case OutputEncoding::Same:
            m_mark = byteOrderMark(input);
            // A UTF-16 input is held as UTF-8 and goes back into its own form.
            m_route = gbkInput || input == TextEncoding::Utf8 ? Route::Pass : Route::Convert;
            break;
        case OutputEncoding::Utf8:
        case OutputEncoding::Utf8Bom:
            m_mark = output == OutputEncoding::Utf8Bom ? kUtf8ByteOrderMark : "";
            m_target = TextEncoding::Utf8;
            // GBK input must be decoded before it can be written as UTF-8; UTF-8 and UTF-16 input
            // is already held as UTF-8 and only needs checking.
            m_route = gbkInput ? Route::Convert : Route::CheckUtf8;
            break;
        case OutputEncoding::Gbk:
            m_target = TextEncoding::Gbk;
            // With GBK input, the text is decoded only to check it, and the original bytes pass.
            m_route = gbkInput ? Route::CheckGbk : Route::Convert;
            break;
        case OutputEncoding::Utf16Le:
        case OutputEncoding::Utf16Be:
            m_target =
                output == OutputEncoding::Utf16Le ? TextEncoding::Utf16Le : TextEncoding::Utf16Be;
            m_mark = byteOrderMark(m_target);
            m_route = Route::Convert;
            break;
    }
    // The C library's GBK table both ways; UTF-8 and UTF-16 need no table.
    if (gbkInput && m_route != Route::Pass) {
        // At most one handle is opened here: the decoder needs GBK input and the encoder needs
        // other input.
        m_decoder = openIconv("UTF-8", "GBK");
        if (m_decoder == nullptr)
            fail(FailureKind::Undecodable);
    }
    if (!gbkInput && m_target == TextEncoding::Gbk) {
        m_encoder = openIconv("GBK", "UTF-8");
        if (m_encoder == nullptr)
            fail(FailureKind::Unencodable);
    }
}

OutputEncoder::~OutputEncoder() {
    if (m_decoder != nullptr)
        ::iconv_close(asIconv(m_decoder));
    if (m_encoder != nullptr)
        ::iconv_close(asIconv(m_encoder));
}

void OutputEncoder::fail(FailureKind kind, std::string value) const {
    throw JobFailure(
        {.kind = kind, .path = m_inputPath, .line = m_line, .value = std::move(value)});
}

void OutputEncoder::beginLine(std::size_t line) {
    // Clearing m_pending keeps a cut character left by a line never closed with endLine() from
    // joining this line.
    m_line = line;
    m_pending.clear();
}

void OutputEncoder::add(std::string_view bytes, const Sink& sink) {
    // On Pass no character is ever held back, so m_pending stays empty and endLine() has nothing
    // to do.
    if (m_route == Route::Pass) {
        sink(bytes);
        return;
    }
    while (!bytes.empty()) {
        // The first bytes of a character cut at the end of the last piece come first.
        m_chunk.assign(m_pending);
        m_pending.clear();
        // A 40 KiB line goes through in slices of 16, 16 and 8 KiB, each led by any bytes the
        // slice before it left cut.
        const std::size_t take = std::min(bytes.size(), kChunk);
        m_chunk.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        convertChunk(m_chunk, false, sink);
    }
}

void OutputEncoder::endLine(const Sink& sink) {
    if (m_pending.empty())
        return;
    // The swap moves the leftover bytes into m_chunk without a copy; with `last` set, a character
    // still cut short fails instead of waiting again.
    m_chunk.swap(m_pending);
    m_pending.clear();
    convertChunk(m_chunk, true, sink);
}

void OutputEncoder::check(std::string_view text, std::size_t line) {
    // The discarding sink sends the text along the same path as a written line, including slicing
    // and the final check in endLine(), but writes nothing.
    const Sink discard = [](std::string_view) {};
    beginLine(line);
    add(text, discard);
    endLine(discard);
}

void OutputEncoder::convertChunk(std::string_view chunk, bool last, const Sink& sink) {
    std::size_t done = 0;
    switch (m_route) {
        case Route::Pass:
            sink(chunk);
            return;
        case Route::CheckUtf8:
            // Only whole characters pass; the first bytes of a cut character lie beyond `done` and
            // are kept in m_pending below.
            done = checkedUtf8Length(chunk, last);
            sink(chunk.substr(0, done));
            break;
        case Route::CheckGbk:
            // The text is decoded only to check it; the sink gets the original GBK bytes, not
            // m_utf8.
            done = decodeToUtf8(chunk, last, m_utf8);
            sink(chunk.substr(0, done));
            break;
        case Route::Convert:
            if (m_input == TextEncoding::Gbk) {
                done = decodeToUtf8(chunk, last, m_utf8);
                encodeUtf8(m_utf8, sink);
            } else {
                done = checkedUtf8Length(chunk, last);
                encodeUtf8(chunk.substr(0, done), sink);
            }
            break;
    }
    // The bytes beyond `done` start the next slice, or reach endLine() as a character cut short.
    m_pending.assign(chunk.substr(done));
}

std::size_t OutputEncoder::decodeToUtf8(std::string_view chunk, bool last, std::string& utf8) {
    // A GBK character of one or two bytes takes at most three in UTF-8 (0x80 is "€").
    utf8.resize(chunk.size() * 3);
    char* in = const_cast<char*>(chunk.data());
    std::size_t inLeft = chunk.size();
    char* out = utf8.data();
    std::size_t outLeft = utf8.size();
    const iconv_t decoder = asIconv(m_decoder);
    ::iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    // The call before this one resets the converter's state. iconv moves `in` past what it took,
    // so the bytes used are size minus inLeft: a chunk that ends in the first byte of a two-byte
    // character stops with EINVAL and returns its size minus one.
    if (::iconv(decoder, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        // EINVAL: the chunk ends inside a character, which the next piece may complete.
        if (errno != EINVAL || last)
            fail(FailureKind::Undecodable);
    }
    // The buffer shrinks to the bytes iconv wrote.
    utf8.resize(utf8.size() - outLeft);
    return chunk.size() - inLeft;
}

std::size_t OutputEncoder::checkedUtf8Length(std::string_view chunk, bool last) const {
    std::size_t i = 0;
    while (i < chunk.size()) {
        const unsigned char lead = byteAt(chunk, i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const Utf8Lead form = utf8Lead(lead);
        // utf8Lead() gives a character's length from its lead byte, and zero for a byte that
        // cannot start a character.
        if (form.length == 0)
            fail(FailureKind::Undecodable);
        const std::size_t available = std::min(form.length, chunk.size() - i);
        // The continuation bytes present are checked even for a cut character, so a bad byte fails
        // now, not after the next slice.
        for (std::size_t k = 1; k < available; ++k) {
            if (!form.takes(k, byteAt(chunk, i + k)))
                fail(FailureKind::Undecodable);
        }
        if (available < form.length) {
            // A character cut by the end of the chunk waits for the rest.
            if (last)
                fail(FailureKind::Undecodable);
            // Returning the cut character's start leaves its bytes for m_pending.
            return i;
        }
        i += form.length;
    }
    return i;
}

void OutputEncoder::encodeUtf8(std::string_view utf8, const Sink& sink) {
    switch (m_target) {
        case TextEncoding::Utf8:
            sink(utf8);
            return;
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be:
            m_out.clear();
            appendUtf16(m_out, utf8, m_target);
            sink(m_out);
            return;
        case TextEncoding::Gbk:
            break;
    }
    // Whole UTF-8 characters never grow in GBK.
    m_out.resize(utf8.size());
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* out = m_out.data();
    std::size_t outLeft = m_out.size();
    const iconv_t encoder = asIconv(m_encoder);
    ::iconv(encoder, nullptr, nullptr, nullptr, nullptr);
    // iconv stops at the character it cannot write, so the unused rest of `utf8` starts with that
    // character, and characterName() names it.
    if (::iconv(encoder, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1))
        fail(FailureKind::Unencodable, characterName(utf8.substr(utf8.size() - inLeft)));
    m_out.resize(m_out.size() - outLeft);
    sink(m_out);
}

}  // namespace tesmoro
