// The command line's wording of a refused or failed split's facts: one English line such as
// "cannot create '/music/out/song1.lrc': No such file or directory".
#pragma once

#include <string>

#include "engine/job_failure.h"
#include "engine/job_host.h"

namespace tesmoro::cli {

/// One line (without the line end) that says what failed and where.
std::string describeFailure(const FailureFacts& facts);

/// One line (without the line end) that says why a settings check refused the split.
std::string describeRefusal(RefusalReason reason);

}  // namespace tesmoro::cli
