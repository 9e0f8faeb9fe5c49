// Finds and opens the audio module the first time a run needs it, so that runs
// without an audio option never load FFmpeg's libraries.
#include <dlfcn.h>

#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "engine/audio_tools.h"
#include "engine/job_failure.h"

namespace tesmoro {

namespace {

namespace fs = std::filesystem;

using EntryPoint = AudioTools* (*)();

// Beside the running program first (a program unpacked anywhere with its module), then
// the install's library folder named from the program's folder ("../lib/tesmoro"), which
// finds the module of an install moved elsewhere and of a build folder, laid out alike;
// last that folder where the install was meant to go, for a program copied elsewhere.
std::vector<fs::path> moduleCandidates() {
    std::vector<fs::path> candidates;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path folder = program.parent_path();
        candidates.push_back(folder / kAudioModuleFile);
        candidates.push_back(
            (folder / TESMORO_AUDIO_MODULE_FROM_PROGRAMS / kAudioModuleFile).lexically_normal());
    }
    candidates.push_back(fs::path(TESMORO_AUDIO_MODULE_DIR) / kAudioModuleFile);
    return candidates;
}

[[noreturn]] void moduleMissing(const fs::path& path, std::string reason) {
    throw JobFailure({.kind = FailureKind::AudioModuleMissing,
                      .path = path.string(),
                      .value = kAudioPackage,
                      .reason = std::move(reason)});
}

AudioTools& loadModule() {
    // The first candidate that exists decides: a module that is there but cannot be
    // loaded (one of FFmpeg's libraries missing) is reported as such, not as absent.
    const std::vector<fs::path> candidates = moduleCandidates();
    fs::path chosen = candidates.back();
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::exists(candidate, error)) {
            chosen = candidate;
            break;
        }
    }
    // The module is kept for the program's life, as FFmpeg's libraries do not expect
    // to be unloaded.
    void* module = dlopen(chosen.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        moduleMissing(chosen, dlerror());
    auto entry = reinterpret_cast<EntryPoint>(dlsym(module, kAudioModuleEntry));
    if (entry == nullptr)
        moduleMissing(chosen, dlerror());
    AudioTools* tools = entry();
    if (tools == nullptr)
        moduleMissing(chosen, "the module gave no audio tools");
    return *tools;
}

}  // namespace

AudioTools& audioTools() {
    static std::mutex mutex;
    static AudioTools* tools = nullptr;
    const std::lock_guard lock(mutex);
    // A failed load is not remembered: the user may install the package and try again.
    if (tools == nullptr)
        tools = &loadModule();
    return *tools;
}

}  // namespace tesmoro
