/*
 * Builds each piece's name from the request's stem, its number and the input's extension. It
 * checks, before anything is written, that such a name is neither a protected file nor an existing
 * non-regular file.
 */
#include "audio/piece_names.h"

#include <sys/stat.h>

#include <string>
#include <system_error>

#include "engine/job_failure.h"

namespace tesmoro::audio {

namespace fs = std::filesystem;

// The number is not padded: stem "out/talk", n 3 and input "a.mp3" give "out/talk3.mp3".
fs::path pieceName(const AudioCutRequest& request, std::size_t n) {
    return fs::path(request.outputStem + std::to_string(n) +
                    request.input.path.extension().string());
}

namespace {

SpecialKind specialKindAt(const fs::path& path) {
    struct stat status {};
    // lstat does not follow a link, so a symbolic link is reported as one. A missing name or a
    // regular file counts as None.
    if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return SpecialKind::None;
    if (S_ISLNK(status.st_mode))
        return SpecialKind::SymbolicLink;
    if (S_ISFIFO(status.st_mode))
        return SpecialKind::Fifo;
    if (S_ISSOCK(status.st_mode))
        return SpecialKind::Socket;
    if (S_ISDIR(status.st_mode))
        return SpecialKind::Folder;
    // Whatever is left (character or block devices) is reported as Device.
    return SpecialKind::Device;
}

}  // namespace

void checkPieceName(const fs::path& name, const std::vector<fs::path>& protectedFiles) {
    for (const fs::path& file : protectedFiles) {
        // With an error_code, a name that does not exist yet gives false instead of throwing.
        std::error_code error;
        if (fs::equivalent(name, file, error))
            throw JobFailure({.kind = FailureKind::OutputIsInput, .path = name.string()});
    }
    if (const SpecialKind kind = specialKindAt(name); kind != SpecialKind::None) {
        throw JobFailure(
            {.kind = FailureKind::SpecialFile, .path = name.string(), .special = kind});
    }
}

void checkProtectedNames(const AudioCutRequest& request,
                         const std::vector<fs::path>& protectedFiles, std::size_t reach) {
    const std::string stem = fs::path(request.outputStem).filename().string();
    const std::string extension = request.input.path.extension().string();
    for (const fs::path& file : protectedFiles) {
        const std::string name = file.filename().string();
        // The name must be longer than stem and extension together, so at least one digit stands
        // between them.
        if (name.size() <= stem.size() + extension.size() || !name.starts_with(stem) ||
            !name.ends_with(extension)) {
            continue;
        }
        const std::string digits =
            name.substr(stem.size(), name.size() - stem.size() - extension.size());
        // Nine digits at most stay within stoul's range. A leading zero ("talk03.mp3") is skipped,
        // as pieceName never writes one.
        if (digits.size() > 9 || digits[0] == '0' ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::size_t n = std::stoul(digits);
        if (n <= reach)
            checkPieceName(pieceName(request, n), protectedFiles);
    }
}

}  // namespace tesmoro::audio
