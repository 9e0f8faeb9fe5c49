/*
 * Checks a named file the way the job opens its inputs. checkInputFile opens an InputFile and
 * hands back the facts of any JobFailure. probeAudioFile runs that check first, then opens the
 * file again and has the audio module measure it against a deadline, sorting the module's failure
 * kinds into an AudioCheck.
 */
#include "engine/entry_checks.h"

#include <cerrno>
#include <new>
#include <utility>
#include <vector>

#include "engine/audio_tools.h"
#include "engine/input_file.h"
#include "engine/text_file.h"

namespace tesmoro {

std::optional<FailureFacts> checkInputFile(const std::string& path) {
    // An empty box names no file at all: the same fault as a file that is not there.
    if (path.empty())
        return FailureFacts{.kind = FailureKind::OpenInput, .systemError = ENOENT};
    try {
        // Only the opening matters here: nothing is read, and the object is dropped at once.
        const InputFile file(pathFromUtf8(path), path);
    } catch (const JobFailure& failure) {
        return failure.facts();
    }
    return std::nullopt;
}

AudioProbe probeAudioFile(const std::string& path, std::chrono::milliseconds bound) {
    // The deadline is fixed before the check, so the bound also covers the time spent opening.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    if (std::optional<FailureFacts> fault = checkInputFile(path))
        return {AudioCheck::NotAudio, std::move(*fault)};
    try {
        AudioTools& tools = audioTools();
        const InputFile file(pathFromUtf8(path), path);
        const std::vector<OpenedFile> pieces = {{file.descriptor(), pathFromUtf8(path)}};
        // The callback answers whether to go on and says stop once the deadline has passed; the
        // Cancelled that follows is read below as TooSlow.
        tools.pieceOrigins(
            pieces, [deadline](double) { return std::chrono::steady_clock::now() < deadline; });
    } catch (const JobFailure& failure) {
        switch (failure.facts().kind) {
            case FailureKind::AudioModuleMissing:
                return {AudioCheck::ModuleMissing, failure.facts()};
            case FailureKind::Cancelled:
                return {AudioCheck::TooSlow, {}};
            case FailureKind::OutOfMemory:
                // Running out of memory is rethrown as std::bad_alloc, the one exception this
                // function lets out.
                throw std::bad_alloc();
            default:
                return {AudioCheck::NotAudio, failure.facts()};
        }
    }
    // No failure: the default probe, Audio with empty facts.
    return {};
}

}  // namespace tesmoro
