// The split job: settings checks, scratch files, reload into the entry table,
// ordering, segment files, and the single failure path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/entry_table.h"
#include "engine/job_host.h"
#include "engine/text_file.h"  // pathFromUtf8 for callers that hand over UTF-8 paths

namespace tesmoro {

/// The texts of the main window's six boxes, exactly as typed (UTF-8).
struct SplitSettings {
    std::string inputPath;
    std::string outputFolder;
    std::string namePrefix;
    std::string hours = "0";
    std::string minutes = "30";
    std::string seconds = "0";
};

enum class JobOutcome {
    Refused,    // a settings check failed; its warning was shown and nothing was touched
    Completed,  // files written, scratch files deleted, completion shown, program ended
    Failed,     // failure message shown, program ended; scratch and written files stay
};

/// The message of the first settings check that fails, or empty when all pass.
std::optional<std::string> checkSettings(const SplitSettings& settings);

class SplitJob {
public:
    explicit SplitJob(JobHost& host) : m_host(host) {}

    /// Runs the whole split on `table` and `segmentNumber` (the window's, kept in place).
    /// Every outcome but Refused has asked the host to close the main window and end
    /// the program before this returns.
    JobOutcome run(const SplitSettings& settings, EntryTable& table, std::int16_t& segmentNumber);

private:
    void split(const SplitSettings& settings, EntryTable& table, std::int16_t& segmentNumber);
    void finish(MessageKind kind, const char* message);
    void endProgram();

    JobHost& m_host;
};

}  // namespace tesmoro
