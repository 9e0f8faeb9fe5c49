// A JobHost that records what the split job asks of the outside.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/job_host.h"

namespace tesmoro::testing {

class RecordingJobHost : public JobHost {
public:
    explicit RecordingJobHost(std::filesystem::path scratchDirectory)
        : m_scratchDirectory(std::move(scratchDirectory)) {}

    struct Message {
        MessageKind kind;
        std::string text;
        std::optional<FailureFacts> failure;  // set for the job's failure message
    };

    void showMessage(MessageKind kind, const std::string& text) override {
        messages.push_back({kind, text, std::nullopt});
        events.push_back("message");
    }
    void showFailure(const std::string& text, const FailureFacts& facts) override {
        messages.push_back({MessageKind::Warning, text, facts});
        events.push_back("message");
    }
    void closeMainWindow() override { events.push_back("close"); }
    void endProgram() override { events.push_back("end"); }
    std::filesystem::path scratchDirectory() const override { return m_scratchDirectory; }

    std::vector<Message> messages;
    std::vector<std::string> events;

private:
    std::filesystem::path m_scratchDirectory;
};

}  // namespace tesmoro::testing
