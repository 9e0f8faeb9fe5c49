// The line of detail under the window's failure message: the facts of a failed split
// worded in Chinese.
#pragma once

#include <QString>

#include "engine/cut_plan.h"
#include "engine/job_failure.h"
#include "engine/job_host.h"

namespace tesmoro::ui {

/// Says what failed and where: the path as used and the system's reason for a file
/// operation, the input path, line and fault for a bad input line.
QString describeFailure(const FailureFacts& facts);

/// What a cut source gives that cannot be cut on (facts.fault), without where.
QString describeSourceFault(const FailureFacts& facts);

/// What is wrong with a list of cut times, naming the time by its place in the list.
QString describeCutTimeFault(const CutTimeFault& fault);

/// Says why a settings check refused the split.
QString describeRefusal(RefusalReason reason);

/// The system's reason for `systemError` (an errno value): the common ones in our own
/// Chinese, the rest in the system's words; empty for 0.
QString systemReason(int systemError);

}  // namespace tesmoro::ui
