// Paths from UTF-8 text, and files written as checked CR LF lines.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/job_failure.h"

namespace tesmoro {

/// Line end of every line the engine writes.
inline constexpr std::string_view kLineEnd = "\r\n";

/// A path from UTF-8 text (the front ends hand over paths as UTF-8).
std::filesystem::path pathFromUtf8(std::string_view text);

/// The way back: a path as the UTF-8 text the front ends and the job work with. On
/// POSIX the name's bytes pass unchanged, even those that are no UTF-8 (a GBK name).
std::string utf8FromPath(const std::filesystem::path& path);

/// Makes a write past the process's file-size limit (`ulimit -f`) fail with EFBIG, which
/// a TextFileWriter reports as "File too large", where the system would otherwise end
/// the program with SIGXFSZ and no word. Each program calls it once, first thing.
void failWritesPastTheSizeLimit();

/// A file written through a POSIX descriptor. Every write and the close are checked and
/// throw JobFailure (WriteFile, with the path and the system's reason), so a full disk
/// is noticed; what was written stays when it fails.
class TextFileWriter {
public:
    /// Creates `path`, or truncates the file there. A symbolic link at the name is
    /// followed and a device such as /dev/full is written like a file. Throws JobFailure:
    /// SpecialFile when the name is a FIFO or a socket (found without blocking and
    /// without writing to it), CreateFile with the system's reason otherwise.
    explicit TextFileWriter(const std::filesystem::path& path);
    /// Writes to the open `descriptor`, which stays open and belongs to the caller;
    /// `path` names the file in failures.
    TextFileWriter(int descriptor, std::string path);
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    /// Writes `text` as it is, then CR LF.
    void writeLine(std::string_view text);
    /// Writes raw bytes without a line end.
    void writeRaw(std::string_view bytes);
    /// Writes what is buffered and closes the descriptor if it is the writer's own;
    /// throws JobFailure when the data could not be stored. Further calls do nothing.
    void close();
    /// Whatever is still buffered is written, so a failed split leaves every line.
    ~TextFileWriter();

private:
    void flushBuffer();
    void writeAll(std::string_view bytes);
    [[noreturn]] void fail(int systemError) const;

    int m_descriptor = -1;  // -1 once closed
    bool m_ownsDescriptor = false;
    std::string m_path;    // as used, for failures
    std::string m_buffer;  // lines gathered here cost far less than a system call each
};

}  // namespace tesmoro
