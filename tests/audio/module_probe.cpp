// Loads the audio module through the engine's loader, as a program that uses it does,
// and says what came of it: "loaded", or the failure's facts one to a line.
#include <iostream>

#include "engine/audio_tools.h"
#include "engine/job_failure.h"

int main() {
    try {
        tesmoro::audioTools();
        std::cout << "loaded\n";
        return 0;
    } catch (const tesmoro::JobFailure& failure) {
        const tesmoro::FailureFacts& facts = failure.facts();
        std::cout << "kind " << static_cast<int>(facts.kind) << "\npath " << facts.path
                  << "\nvalue " << facts.value << "\nreason " << facts.reason << "\n";
        return 1;
    }
}
