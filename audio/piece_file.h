// The files audio pieces are written to. Each piece is written through one descriptor
// and never opened by name for writing: it is made without a name in the output folder
// (O_TMPFILE) or, where the file system or /proc does not allow that, under a hidden
// name of fixed form opened exclusively; then linked to a temporary name and renamed
// over its final one, which never writes through a link found there.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace tesmoro::audio {

/// How piece files are made: without a name, or under `.tesmoro-XXXXXXXX.part`.
enum class PieceCreation { Unnamed, Named };

/// The output folder, opened once; every piece name is looked up relative to it, so a
/// folder renamed or swapped while the cut runs changes nothing.
class OutputFolder {
public:
    /// Opens the folder of `firstPiece` (the folder itself when the name has none). Fails
    /// with WriteAudio naming `firstPiece` and the system's reason, as a piece that cannot
    /// be created would. `creation` Named makes every piece under a hidden name.
    explicit OutputFolder(const std::filesystem::path& firstPiece,
                          PieceCreation creation = PieceCreation::Unnamed);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    int descriptor() const { return m_descriptor; }
    PieceCreation creation() const { return m_creation; }
    /// From now on pieces are made under hidden names (no O_TMPFILE or no /proc here).
    void makeNamedPieces() { m_creation = PieceCreation::Named; }

    /// Removes what an earlier run left when it was killed: every `.tesmoro-XXXXXXXX.part`,
    /// and every `.<stem>N<extension>.<16 hex digits>.part` of the older form, that is a
    /// regular file no one holds locked. A live file of a concurrent run is locked and
    /// stays. Nothing here fails the cut.
    void removeLeftovers(const std::string& stem, const std::string& extension) const;

private:
    int m_descriptor = -1;
    PieceCreation m_creation;
};

/// One piece being written. Destroyed before publish() (a failure, a stop), it leaves
/// nothing behind under any name.
class PieceFile {
public:
    /// Creates the file for the piece `finalPath`, whose name lies in `folder`. Fails with
    /// WriteAudio naming `finalPath`: "File name too long" when its name does not fit
    /// the file system, or the system's reason when no file can be made there.
    PieceFile(OutputFolder& folder, const std::filesystem::path& finalPath);
    ~PieceFile();
    PieceFile(const PieceFile&) = delete;
    PieceFile& operator=(const PieceFile&) = delete;

    /// The descriptor to write through, open for reading and writing.
    int descriptor() const { return m_descriptor; }
    /// A path that reads the file written so far: the descriptor's own entry in /proc,
    /// which names this very file whatever happens to names in the folder; the hidden
    /// name where /proc is not used.
    std::filesystem::path readPath() const;
    /// The hidden name the file has now, empty while it has none; for tests.
    const std::string& temporaryName() const { return m_temporaryName; }

    /// Flushes the file to the disk; fails with WriteAudio naming the piece (a full
    /// disk or a quota often shows only here).
    void sync();
    /// Puts the file under its final name, replacing what is there (a piece of an
    /// earlier cut, or a link put there meanwhile: the link is replaced, never
    /// followed), and closes it. Fails with WriteAudio naming the piece, and leaves no
    /// temporary name behind.
    void publish();

private:
    void createUnnamed();
    bool createNamed(int& error);
    bool stillOurs(const std::string& name) const;
    void linkToTemporaryName();
    [[noreturn]] void fail(int error) const;
    [[noreturn]] void fail(const std::string& reason) const;

    OutputFolder& m_folder;
    std::filesystem::path m_final;
    std::string m_finalName;
    int m_descriptor = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_unnamed = false;
    std::string m_temporaryName;
};

}  // namespace tesmoro::audio
