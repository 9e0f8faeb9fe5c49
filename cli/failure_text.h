// The command line's wording of a refused or failed split's facts: one English line such as
// "cannot create '/music/out/song1.lrc': No such file or directory".
#pragma once

#include <string>

#include "engine/cut_plan.h"
#include "engine/job_failure.h"
#include "engine/job_host.h"

namespace tesmoro::cli {

/// One line (without the line end) that says what failed and where.
std::string describeFailure(const FailureFacts& facts);

/// What a cut source gives that cannot be cut on (facts.fault), without where:
/// "track 2 has a second INDEX 01".
std::string describeSourceFault(const FailureFacts& facts);

/// What is wrong with a list of cut times: "time 'abc': does not read as [[h:]mm:]ss[.f]".
std::string describeCutTimeFault(const CutTimeFault& fault);

/// One line (without the line end) that says why a settings check refused the split.
std::string describeRefusal(RefusalReason reason);

}  // namespace tesmoro::cli
