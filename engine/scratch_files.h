// The split's two scratch files, "lrccon.tmp" and "lrccon2.tmp": which folder holds
// them, how they are named, and how one split holds them against every other split and
// against whatever else stands at their names.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/byte_source.h"
#include "engine/job_failure.h"
#include "engine/text_file.h"

namespace tesmoro {

inline constexpr const char* kScratchName = "lrccon.tmp";
inline constexpr const char* kSecondScratchName = "lrccon2.tmp";

/// `directory` followed by one separator and `name`; no second separator after a root.
std::filesystem::path scratchPath(const std::filesystem::path& directory, const std::string& name);

struct ScratchEnvironment {
    std::string xdgCacheHome;  // $XDG_CACHE_HOME, empty when unset
    std::string home;          // $HOME, else the user's home in the password database; may be empty
    static ScratchEnvironment fromProcess();
};

/// The folder that holds the running executable, as the system tells it through
/// `selfLink`; empty when it cannot (no /proc). The command's name (argv[0]) is never
/// asked: a name found through PATH says nothing of where the program lives, and
/// taken as a path it would name the current folder. Only the programs' main() asks;
/// the job is handed a folder.
std::optional<std::filesystem::path> executableDirectory(
    const std::filesystem::path& selfLink = "/proc/self/exe");

/// True when the current user may create files in `folder`.
bool mayWriteTo(const std::filesystem::path& folder);

/// `programDirectory` when it is known and `mayWrite` says so for it; otherwise the
/// per-user cache folder $XDG_CACHE_HOME/tesmoro (by default ~/.cache/tesmoro). Every
/// folder of that path that has to be made is made with mode 0700. When that folder
/// cannot be made, `programDirectory` if known, else the cache folder all the same, so
/// the split then fails in the ordinary way; never the current folder, whatever is
/// unknown (with neither a program folder nor a home, /nonexistent).
std::filesystem::path chooseScratchDirectory(
    const std::optional<std::filesystem::path>& programDirectory,
    const std::function<bool(const std::filesystem::path&)>& mayWrite = mayWriteTo,
    const ScratchEnvironment& environment = ScratchEnvironment::fromProcess());

/// Both scratch files of one split, from their creation to their deletion.
///
/// Every split of a folder uses the same two names, so splits that share the folder take
/// turns: each holds an exclusive lock on "lrccon.tmp" itself from creating it until both
/// files are deleted. Locking the file rather than the folder works in a folder that may
/// be written but not read. Neither name is followed when it is a symbolic link, and
/// neither open waits on a FIFO: anything but a regular file at a scratch name fails the
/// split and stays untouched.
class ScratchFiles {
public:
    /// Waits for the lock, then creates (or empties) both files in `directory`, first
    /// "lrccon.tmp", then "lrccon2.tmp". Throws JobFailure: SpecialFile for a link, FIFO,
    /// socket or device at a name; OutputIsInput when a name is the `input` file, which
    /// is then left as it was; CreateFile with the system's reason otherwise.
    ScratchFiles(const std::filesystem::path& directory, const std::filesystem::path& input);
    /// Writes what is still buffered and lets the lock go; the files stay.
    ~ScratchFiles();
    ScratchFiles(const ScratchFiles&) = delete;
    ScratchFiles& operator=(const ScratchFiles&) = delete;

    /// Where the entry records are written ("lrccon.tmp").
    TextFileWriter& records() { return *m_records; }
    /// The path of "lrccon.tmp", for failures that name it.
    const std::filesystem::path& recordsPath() const { return m_recordsPath; }
    /// The path of "lrccon2.tmp".
    const std::filesystem::path& secondPath() const { return m_secondPath; }
    /// Closes "lrccon2.tmp" and writes every record out; throws JobFailure (WriteFile).
    void finishWriting();
    /// The records from their start, read through the descriptor they were written with,
    /// never through the name again. Finishes writing first.
    ByteSource& recordsForReading();
    /// Deletes both files, then lets the lock go. Throws JobFailure (DeleteFile).
    void remove();

private:
    class DescriptorSource;

    std::filesystem::path m_recordsPath;
    std::filesystem::path m_secondPath;
    int m_recordsDescriptor = -1;  // holds the lock
    int m_secondDescriptor = -1;
    std::optional<TextFileWriter> m_records;
    std::unique_ptr<DescriptorSource> m_source;
};

}  // namespace tesmoro
