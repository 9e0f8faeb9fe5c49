// The only way the split job talks to the outside: messages, closing the main
// window, ending the program, and the folder that holds the scratch files.
#pragma once

#include <filesystem>
#include <string>

#include "engine/job_failure.h"

namespace tesmoro {

enum class MessageKind { Warning, Information };

class JobHost {
public:
    virtual ~JobHost() = default;
    /// Shows a modal message (UTF-8 text) and returns once the user has read it.
    virtual void showMessage(MessageKind kind, const std::string& text) = 0;
    /// Shows the job's failure `text` (a warning) with one line of detail worded from
    /// `facts`, and returns once the user has read it.
    virtual void showFailure(const std::string& text, const FailureFacts& facts) = 0;
    /// Closes the main window; the job calls endProgram() right after.
    virtual void closeMainWindow() = 0;
    /// Asks the front end to end the program. The job returns right after this call.
    virtual void endProgram() = 0;
    /// Folder for "lrccon.tmp" and "lrccon2.tmp" (see chooseScratchDirectory()).
    virtual std::filesystem::path scratchDirectory() const = 0;
};

}  // namespace tesmoro
