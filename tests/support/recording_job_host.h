// A JobHost that records what the split job asks of the outside.
#pragma once

#include <filesystem>
#include <functional>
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
        std::optional<FailureFacts> failure;   // set for the job's failure message
        std::optional<RefusalReason> refusal;  // set for a settings check's message
    };

    void showMessage(MessageKind kind, const std::string& text) override {
        messages.push_back({kind, text, std::nullopt, std::nullopt});
    }
    void showRefusal(const std::string& text, RefusalReason reason) override {
        messages.push_back({MessageKind::Warning, text, std::nullopt, reason});
    }
    void showFailure(const std::string& text, const FailureFacts& facts) override {
        messages.push_back({MessageKind::Warning, text, facts, std::nullopt});
    }
    std::filesystem::path scratchDirectory() const override { return m_scratchDirectory; }
    bool progress(double done) override {
        progressReports.push_back(done);
        return !keepGoing || keepGoing(done);
    }

    /// Answers progress(); empty goes on to the end.
    std::function<bool(double)> keepGoing;
    std::vector<double> progressReports;

    std::vector<Message> messages;

private:
    std::filesystem::path m_scratchDirectory;
};

}  // namespace tesmoro::testing
