// The audio work a split can ask for: where pieces of a recording start playing,
// where a file's chapters start, and cutting a recording into pieces. The optional
// audio module (built on FFmpeg's libraries) implements it; the engine loads that
// module only when a run first needs it, so no other run pays for FFmpeg.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/time_text.h"  // ExactTime

namespace tesmoro {

/// How the start of a piece after the first was worked out, for the verbose listing.
enum class JoinReading {
    First,                  // the first piece starts the recording
    CopiedFromOneStream,    // packets copied out of one stream: earlier packets' lengths add up
    OverlappingCopy,        // a copy that opens with the last packets of the piece before
    CodecDelay,             // a copy whose decoder drops its codec delay: packet lengths add up
    GaplessFields,          // copies whose fields trim both ends: decoded lengths add up
    EncodedOneByOne,        // each piece encoded alone, its delay and padding declared
    EncodedAloneEstimated,  // encoded alone without a tag: placed by where its sound is
    Timestamps,             // the piece's own timestamps say where it lies
    NoAudio,                // no audio in it: it lasts no time, where the pieces around it meet
};

struct PieceOrigin {
    ExactTime origin;  // the time, in the whole recording, of the piece's first played sample
    JoinReading reading = JoinReading::First;
};

/// Called now and then with the share of the work done (0 to 1); false asks the work
/// to stop, which it then does by throwing JobFailure with FailureKind::Cancelled.
using ProgressCallback = std::function<bool(double done)>;

/// A file the engine opened for reading and found to be a regular file. The module
/// reads it only through `fd`, from any offset, and never closes it; it opens nothing by
/// name. `path` is the name as given: FFmpeg's hint from the extension, and the name
/// its failures carry.
struct OpenedFile {
    int fd = -1;
    std::filesystem::path path;
};

/// The tags a piece gets from what planned it, in UTF-8; an empty text writes no tag,
/// and the recording's own tag of that kind stays.
struct PieceTags {
    std::string title = {};
    std::string artist = {};
    std::string album = {};
    std::string albumArtist = {};
};

/// A chapter of a file: where it starts, and its title (UTF-8; empty when it has none).
struct Chapter {
    ExactTime start;
    std::string title;
};

struct AudioCutRequest {
    OpenedFile input;
    /// Pieces are named stem + n + the input's own extension (stem is folder + prefix).
    std::string outputStem;
    /// Where to cut, in hundredths of the recording: every `fixedLength` when above 0,
    /// else at each of `cuts` (strictly rising). A cut falls on its planned sample
    /// (hundredths x sample rate / 100, rounded half up) where the container can say
    /// so, else on a packet boundary at or after it (audio/gapless_trim.h).
    std::int64_t fixedLength = 0;
    std::vector<std::int64_t> cuts;
    /// With `cuts`, the tags of the piece before the first cut at [0] and of the piece
    /// from cut k at [k]; a piece beyond the list gets none. Every piece is numbered
    /// n/N besides, and no other total of tracks stays in it.
    std::vector<PieceTags> tags;
    /// Files no piece may replace (the run's inputs): naming one fails the cut.
    std::vector<std::filesystem::path> neverOverwrite;
    /// Whether the recording's chapters that start within a piece go into it, counted
    /// from its start, where its container holds chapters. Not when the pieces are
    /// the chapters themselves.
    bool carryChapters = true;
};

/// How an audio piece's start was cut, for the verbose listing.
enum class PieceCut {
    OnTheSample,     // samples that stand alone (PCM), split at the very sample
    TrimFields,      // whole packets, pre-roll before the cut, and the container's own
                     // fields for the samples a player drops at the start and the end
    PacketBoundary,  // on a packet boundary: the container cannot start elsewhere
    ReEncoded,       // the frames at the join encoded anew
};

struct AudioPiece {
    std::filesystem::path path;
    ExactTime playsFrom;          // the time, in the whole recording, of its first played sample
    ExactTime plannedStart = {};  // where the plan put its start (0 for the first)
    PieceCut cut = PieceCut::PacketBoundary;
    int preRollPackets = 0;   // packets decoded before its first played sample
    std::string fields = {};  // TrimFields: the fields that say what is dropped
};

/// Failures are thrown as JobFailure (engine/job_failure.h), and only so: ReadAudio and
/// WriteAudio with the path and the reason (FFmpeg's, or "no audio found" for a file
/// that shows no audio within its first few megabytes), OutOfMemory, Cancelled when the
/// progress callback said stop. The callback is asked at least every 100 ms of work.
class AudioTools {
public:
    virtual ~AudioTools() = default;
    /// Where each of `pieces` (in playing order) starts in the whole recording; the
    /// first starts at 0. Measuring reports no share: `progress` gets 0.
    virtual std::vector<PieceOrigin> pieceOrigins(const std::vector<OpenedFile>& pieces,
                                                  const ProgressCallback& progress) = 0;
    /// The chapters of `file`, earliest first; `progress` gets 0.
    virtual std::vector<Chapter> chapters(const OpenedFile& file,
                                          const ProgressCallback& progress) = 0;
    /// Cuts the recording into its pieces (lossy audio copied packet for packet, FLAC
    /// encoded again on the sample); a failed or stopped cut
    /// leaves no half-written piece under its final name.
    virtual std::vector<AudioPiece> cutAudio(const AudioCutRequest& request,
                                             const ProgressCallback& progress) = 0;
};

/// The module's file name, looked for beside the executable and then in the install's
/// library folder; the C function it exports (`tesmoro::AudioTools* tesmoroAudioTools()`);
/// and the Debian package that brings it, named by the failure when it is missing.
inline constexpr const char* kAudioModuleFile = "tesmoro-audio.so";
inline constexpr const char* kAudioModuleEntry = "tesmoroAudioTools";
inline constexpr const char* kAudioPackage = "tesmoro-audio";

/// The audio module, loaded on the first call and kept for the program's life. Throws
/// JobFailure with FailureKind::AudioModuleMissing when the module or FFmpeg's
/// libraries cannot be loaded; nothing else is affected.
AudioTools& audioTools();

}  // namespace tesmoro
