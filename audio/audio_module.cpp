// The module's one exported symbol: the engine's loader finds it by name and gets
// the AudioTools that the rest of the module implements.
#include <filesystem>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "audio/audio_cutter.h"
#include "audio/chapters.h"
#include "audio/piece_origins.h"
#include "engine/audio_tools.h"

namespace tesmoro::audio {
namespace {

class FfmpegAudioTools final : public AudioTools {
public:
    FfmpegAudioTools() {
        // FFmpeg's notes would go to stderr between the program's own lines; every
        // fault reaches the user as a failure's reason instead.
        av_log_set_level(AV_LOG_QUIET);
    }

    std::vector<PieceOrigin> pieceOrigins(
        const std::vector<std::filesystem::path>& pieces) override {
        return readPieceOrigins(pieces);
    }

    std::vector<ExactTime> chapterStarts(const std::filesystem::path& file) override {
        return readChapterStarts(file);
    }

    std::vector<AudioPiece> cutAudio(const AudioCutRequest& request,
                                     const ProgressCallback& progress) override {
        return cutRecording(request, progress);
    }
};

}  // namespace
}  // namespace tesmoro::audio

extern "C" __attribute__((visibility("default"))) tesmoro::AudioTools* tesmoroAudioTools() {
    static tesmoro::audio::FfmpegAudioTools tools;
    return &tools;
}
