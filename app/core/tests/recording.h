// Test doubles that record what the code under test showed: messages and pages.
#pragma once

#include <string>
#include <vector>

#include "appcore/report_view.h"
#include "platform/message_sink.h"

namespace tarvex::testing {

// Installs itself as the process's message sink for its lifetime.
class RecordingSink final : public platform::MessageSink {
public:
    RecordingSink() : m_previous(platform::setMessageSink(this)) {}
    ~RecordingSink() override { platform::setMessageSink(m_previous); }
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;
    void show(std::string_view text, platform::MessageIcon /*icon*/) override {
        messages.emplace_back(text);
    }
    std::vector<std::string> messages;

private:
    platform::MessageSink* m_previous;
};

class RecordingView final : public app::IReportView {
public:
    void navigate(const std::string& path) override { pages.push_back(path); }
    std::vector<std::string> pages;
};

}  // namespace tarvex::testing
