// Records every message the code under test would have shown, instead of showing it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/message_sink.h"

namespace tarvex::testing {

struct Shown {
    std::string text;
    platform::MessageIcon icon;
};

// Installs itself as the process's message sink for its lifetime.
class RecordingSink final : public platform::MessageSink {
public:
    RecordingSink() : m_previous(platform::setMessageSink(this)) {}
    ~RecordingSink() override { platform::setMessageSink(m_previous); }
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;

    void show(std::string_view text, platform::MessageIcon icon) override {
        m_shown.push_back({std::string(text), icon});
    }

    const std::vector<Shown>& all() const { return m_shown; }
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const Shown& one : m_shown) {
            result.push_back(one.text);
        }
        return result;
    }
    // Every text shown, each followed by a line feed.
    std::string joined() const {
        std::string result;
        for (const Shown& one : m_shown) {
            result += one.text;
            result += '\n';
        }
        return result;
    }
    bool empty() const { return m_shown.empty(); }
    std::size_t size() const { return m_shown.size(); }
    void clear() { m_shown.clear(); }

private:
    std::vector<Shown> m_shown;
    platform::MessageSink* m_previous;
};

}  // namespace tarvex::testing
