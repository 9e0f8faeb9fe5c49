// The module's one exported symbol: the engine's loader finds it by name and gets
// the AudioTools that the rest of the module implements.
#include <exception>
#include <filesystem>
#include <new>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "audio/audio_cutter.h"
#include "audio/chapters.h"
#include "audio/piece_origins.h"
#include "engine/audio_tools.h"
#include "engine/job_failure.h"

namespace tesmoro::audio {
namespace {

// Whatever goes wrong inside the module reaches the engine as a JobFailure, the only
// failure it takes: a time beyond 64 bits, a fault of the standard library, memory
// refused. `reading` names the file in hand when the fault came.
template <typename Work>
auto asJobFailure(const std::filesystem::path& reading, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const JobFailure&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw JobFailure({.kind = FailureKind::OutOfMemory});
    } catch (const std::exception& fault) {
        throw JobFailure(
            {.kind = FailureKind::ReadAudio, .path = reading.string(), .reason = fault.what()});
    } catch (...) {
        throw JobFailure({.kind = FailureKind::ReadAudio,
                          .path = reading.string(),
                          .reason = "an unknown fault"});
    }
}

class FfmpegAudioTools final : public AudioTools {
public:
    FfmpegAudioTools() {
        // FFmpeg's notes would go to stderr between the program's own lines; every
        // fault reaches the user as a failure's reason instead.
        av_log_set_level(AV_LOG_QUIET);
    }

    std::vector<PieceOrigin> pieceOrigins(const std::vector<OpenedFile>& pieces,
                                          const ProgressCallback& progress) override {
        std::filesystem::path reading;
        return asJobFailure(reading, [&] { return readPieceOrigins(pieces, progress, reading); });
    }

    std::vector<Chapter> chapters(const OpenedFile& file,
                                  const ProgressCallback& progress) override {
        return asJobFailure(file.path, [&] { return readChapters(file, progress); });
    }

    std::vector<AudioPiece> cutAudio(const AudioCutRequest& request,
                                     const ProgressCallback& progress) override {
        return asJobFailure(request.input.path, [&] { return cutRecording(request, progress); });
    }
};

}  // namespace
}  // namespace tesmoro::audio

extern "C" __attribute__((visibility("default"))) tesmoro::AudioTools* tesmoroAudioTools() {
    static tesmoro::audio::FfmpegAudioTools tools;
    return &tools;
}
