#include "engine/audio_tools.h"

#include "engine/job_failure.h"

namespace tesmoro {

std::int64_t hundredthsOf(ExactTime time) {
    // floor(ticks * 100 / perSecond + 1/2), exact while ticks * 200 fits in 64 bits
    // (a year of samples at 192 kHz is 6e12 ticks).
    const std::int64_t twice = time.ticks * 200 + time.perSecond;
    const std::int64_t divisor = time.perSecond * 2;
    std::int64_t quotient = twice / divisor;
    if (twice % divisor != 0 && (twice < 0) != (divisor < 0))
        --quotient;
    return quotient;
}

AudioTools& audioTools() {
    throw JobFailure({.kind = FailureKind::AudioModuleMissing,
                      .value = "tesmoro-audio",
                      .reason = "this build has no audio module"});
}

}  // namespace tesmoro
