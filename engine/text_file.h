// Reading whole files and writing checked CR LF lines.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tesmoro {

/// A path from UTF-8 text (the front ends hand over paths as UTF-8).
std::filesystem::path pathFromUtf8(std::string_view text);

/// The whole content of a regular file. Throws JobFailure when it is missing, not a
/// regular file (a folder, a pipe, a device) or unreadable.
/// `into` is replaced; its memory is used again.
void readWholeFile(const std::filesystem::path& path, std::string& into);

/// A file created (or truncated) for writing. Every write and the close are checked and
/// throw JobFailure, so a full disk is noticed; what was written stays when it fails.
class TextFileWriter {
public:
    explicit TextFileWriter(const std::filesystem::path& path);
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    /// Writes `text` as it is, then CR LF.
    void writeLine(std::string_view text);
    /// Writes raw bytes without a line end.
    void writeRaw(std::string_view bytes);
    /// Flushes and closes; throws JobFailure when the data could not be stored.
    void close();
    /// Whatever is still buffered is written, so a failed split leaves every line.
    ~TextFileWriter();

private:
    void flushBuffer();

    std::ofstream m_stream;
    std::string m_buffer;  // lines gathered here cost far less than a stream call each
};

}  // namespace tesmoro
