// Helpers of the hostile-settings tests: scratch folders, recorded messages and
// pages, environment overrides, and a child process for steps that need a
// resource limit or another user.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "appcore/report_view.h"
#include "platform/message_sink.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvex::reliability {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvex-reliability-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void put(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class RecordingSink final : public platform::MessageSink {
public:
    RecordingSink() : m_previous(platform::setMessageSink(this)) {}
    ~RecordingSink() override { platform::setMessageSink(m_previous); }
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;
    void show(std::string_view text, platform::MessageIcon /*icon*/) override {
        messages.emplace_back(text);
    }
    std::string all() const {
        std::string text;
        for (const std::string& message : messages) {
            text += message + "\n";
        }
        return text;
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

// Sets (or, with nullopt, removes) an environment variable for its lifetime.
class EnvOverride {
public:
    EnvOverride(std::string name, const std::optional<std::string>& value)
        : m_name(std::move(name)) {
        if (const char* old = std::getenv(m_name.c_str())) {
            m_old = old;
        }
        if (value) {
            ::setenv(m_name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }
    ~EnvOverride() {
        if (m_old) {
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

struct ChildResult {
    int exitCode = -1;   // -1: killed by a signal
    std::string report;  // what the child wrote to its report pipe
};

// Runs step in a forked child; the text it returns comes back as the report and the
// child exits with 0. Only async-safe-enough work belongs here: the test process is
// single-threaded when it forks.
inline ChildResult runInChild(const std::function<std::string()>& step) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string report = step();
        std::size_t written = 0;
        while (written < report.size()) {
            const ssize_t n = ::write(fds[1], report.data() + written, report.size() - written);
            if (n <= 0) {
                break;
            }
            written += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildResult result;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        result.report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace tarvex::reliability
