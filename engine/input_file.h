// Reading the input file: opened so that only a regular file is ever read, then read
// block by block, its byte-order mark found and UTF-16 turned into UTF-8 on the way.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/byte_source.h"
#include "engine/characters.h"
#include "engine/job_failure.h"

namespace tesmoro {

/// A regular file read block by block. A folder, FIFO, socket or device at the path is
/// refused before a byte is read, and opening never waits for a writer.
class InputFile : public ByteSource {
public:
    /// Opens `path`; failures name `shownPath` (the path as the user gave it) with the
    /// system's reason. Throws JobFailure.
    InputFile(const std::filesystem::path& path, std::string shownPath);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::size_t read(char* into, std::size_t size) override;
    /// The open descriptor, for a reader of its own (the audio module's, which reads at
    /// its own offsets); -1 once closed. It stays this object's to close.
    int descriptor() const { return m_fd; }
    /// Closes the file; reading afterwards gives nothing.
    void close();

private:
    std::string m_shownPath;
    int m_fd = -1;
};

/// The text of a file as the engine reads it: GBK and UTF-8 bytes as they stand (the
/// UTF-8 mark removed), a UTF-16 file (mark FF FE or FE FF) converted to UTF-8 without
/// its mark. A surrogate pair is one character; an unpaired surrogate or a last byte
/// without its partner fails (IllFormedUtf16) only once every byte before it has been
/// handed out, so the lines before it are read in full.
class InputText : public ByteSource {
public:
    /// Reads the first block of `file` to find its mark; failures name `shownPath`.
    InputText(ByteSource& file, std::string shownPath);

    TextEncoding encoding() const { return m_encoding; }
    std::size_t read(char* into, std::size_t size) override;

private:
    std::size_t readRaw(char* into, std::size_t size);
    bool decodeMore();

    ByteSource& m_file;
    std::string m_shownPath;
    TextEncoding m_encoding = TextEncoding::Gbk;
    std::string m_head;  // bytes read while looking for the mark, not yet handed out
    std::size_t m_headUsed = 0;
    // UTF-16 only: raw bytes waiting for decoding, and decoded bytes waiting to go out.
    std::unique_ptr<char[]> m_raw;
    std::size_t m_rawBegin = 0;
    std::size_t m_rawEnd = 0;
    bool m_rawEnded = false;
    std::string m_decoded;
    std::size_t m_decodedUsed = 0;
    bool m_illFormed = false;    // the next unit starts no character
    std::size_t m_lineEnds = 0;  // line ends among the decoded bytes, for the failure
    bool m_lastWasCr = false;
};

}  // namespace tesmoro
