// The command line's wording of a failed split's facts: one English line such as
// "cannot create '/music/out/song1.lrc': No such file or directory".
#pragma once

#include <string>

#include "engine/job_failure.h"

namespace tesmoro::cli {

/// One line (without the line end) that says what failed and where.
std::string describeFailure(const FailureFacts& facts);

}  // namespace tesmoro::cli
