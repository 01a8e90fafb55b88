// Helpers of the hostile-settings tests: recorded pages, environment overrides, and a
// child process for steps that need a resource limit or another user (scratch folders and
// recorded messages come from testsupport).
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
#include "testsupport/recording_sink.h"
#include "testsupport/scratch_dir.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvex::reliability {

using tarvex::testing::put;
using tarvex::testing::RecordingSink;
using tarvex::testing::ScratchDir;
using tarvex::testing::slurp;

// A small report that opens and converts, and the dictionary and stylesheet that ship.
inline const std::string kSampleReport =
    std::string(TARVEX_FUZZ_DIR) + "/seeds/read_convert/dcmjs__sample-sr.dcm";
inline const std::string kBundledDictionary =
    std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt";
inline const std::string kBundledStylesheet = std::string(TARVEX_SOURCE_DIR) + "/data/SRParser.xsl";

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
