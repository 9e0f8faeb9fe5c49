/*
 * Passes files named by path to the audio module. Each path becomes an InputFile, its descriptor
 * goes to audioTools(), and the InputFile lives until the module's call returns, then closes as
 * its unique_ptr goes.
 */
#include "tests/audio/opened_files.h"

#include <memory>

#include "engine/input_file.h"

namespace tesmoro::testing {

namespace fs = std::filesystem;

namespace {

std::unique_ptr<InputFile> openedAsTheJobOpens(const fs::path& path) {
    return std::make_unique<InputFile>(path, path.string());
}

}  // namespace

std::vector<PieceOrigin> pieceOrigins(const std::vector<fs::path>& pieces,
                                      const ProgressCallback& progress) {
    // files owns the InputFiles so every descriptor stays open while pieceOrigins reads them;
    // opened holds only copies of the descriptors, paired with each piece's path.
    std::vector<std::unique_ptr<InputFile>> files;
    std::vector<OpenedFile> opened;
    for (const fs::path& piece : pieces) {
        files.push_back(openedAsTheJobOpens(piece));
        opened.push_back({files.back()->descriptor(), piece});
    }
    return audioTools().pieceOrigins(opened, progress);
}

std::vector<Chapter> chapters(const fs::path& file, const ProgressCallback& progress) {
    const std::unique_ptr<InputFile> opened = openedAsTheJobOpens(file);
    return audioTools().chapters({opened->descriptor(), file}, progress);
}

std::vector<ExactTime> chapterStarts(const fs::path& file, const ProgressCallback& progress) {
    std::vector<ExactTime> starts;
    for (const Chapter& chapter : chapters(file, progress))
        starts.push_back(chapter.start);
    return starts;
}

std::vector<AudioPiece> cutAudio(AudioCutRequest request, const ProgressCallback& progress) {
    const std::unique_ptr<InputFile> opened = openedAsTheJobOpens(request.input.path);
    // request is taken by value, so the caller's request keeps its own fd.
    request.input.fd = opened->descriptor();
    return audioTools().cutAudio(request, progress);
}

}  // namespace tesmoro::testing
