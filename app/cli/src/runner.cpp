#include "runner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/file_system.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvex::cli {

namespace {

constexpr std::int32_t kPending = 0;  // positive values: the pid of the worker holding it
constexpr std::int32_t kConverted = -1;
constexpr std::int32_t kFailed = -2;
constexpr std::int32_t kIncomplete = -3;
constexpr std::size_t kMessageRoom = 1024;

// The job table the workers and this process share: a counter handing out jobs, one state
// per job and one message per job. It lives in an anonymous shared mapping made before the
// workers are forked.
class SharedTable {
public:
    explicit SharedTable(std::size_t count) : m_count(count) {
        m_size = sizeof(std::atomic<std::size_t>) + count * sizeof(std::atomic<std::int32_t>) +
                 count * kMessageRoom;
        void* memory =
            ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            throw std::bad_alloc();
        }
        m_memory = static_cast<char*>(memory);
        m_next = new (m_memory) std::atomic<std::size_t>(0);
        m_states = reinterpret_cast<std::atomic<std::int32_t>*>(m_memory +
                                                                sizeof(std::atomic<std::size_t>));
        for (std::size_t i = 0; i < count; ++i) {
            new (&m_states[i]) std::atomic<std::int32_t>(kPending);
        }
        m_messages = reinterpret_cast<char*>(m_states + count);
    }
    ~SharedTable() { ::munmap(m_memory, m_size); }
    SharedTable(const SharedTable&) = delete;
    SharedTable& operator=(const SharedTable&) = delete;

    std::size_t claim() { return m_next->fetch_add(1); }
    bool allClaimed() const { return m_next->load() >= m_count; }
    std::int32_t state(std::size_t i) const { return m_states[i].load(); }
    void hold(std::size_t i, pid_t pid) { m_states[i].store(static_cast<std::int32_t>(pid)); }
    void finish(std::size_t i, const FileOutcome& outcome) {
        if (!outcome.ok || outcome.incomplete) {
            char* slot = m_messages + i * kMessageRoom;
            std::size_t length = std::min(outcome.message.size(), kMessageRoom - 1);
            std::memcpy(slot, outcome.message.data(), length);
            slot[length] = '\0';
        }
        m_states[i].store(!outcome.ok ? kFailed : outcome.incomplete ? kIncomplete : kConverted);
    }
    std::string message(std::size_t i) const { return m_messages + i * kMessageRoom; }

private:
    std::size_t m_count;
    std::size_t m_size = 0;
    char* m_memory = nullptr;
    std::atomic<std::size_t>* m_next = nullptr;
    std::atomic<std::int32_t>* m_states = nullptr;
    char* m_messages = nullptr;
};

// Counts an outcome and reports it when it failed or is incomplete.
void tally(RunTally& counts, std::size_t i, bool failed, bool incomplete,
           const std::string& message, const ReportFailure& report) {
    counts.failed += failed ? 1 : 0;
    counts.incomplete += incomplete ? 1 : 0;
    if (failed || incomplete) {
        report(i, message);
    }
}

RunTally runHere(std::size_t count, const MakeConverter& makeConverter,
                 const ReportFailure& report, Progress& progress) {
    ConvertJob convert = makeConverter();
    RunTally counts;
    for (std::size_t i = 0; i < count; ++i) {
        FileOutcome outcome = convert(i);
        tally(counts, i, !outcome.ok, outcome.ok && outcome.incomplete, outcome.message, report);
        progress.update(i + 1);
    }
    return counts;
}

// A worker's whole life: take jobs until none are left, tell the parent after each one.
// _exit skips the parent's exit handlers and stdio buffers; the converter is destroyed
// first so that it cleans up after itself.
[[noreturn]] void workerMain(SharedTable& table, std::size_t count,
                             const MakeConverter& makeConverter, int notify) {
    {
        ConvertJob convert = makeConverter();
        pid_t self = ::getpid();
        for (std::size_t i = table.claim(); i < count; i = table.claim()) {
            table.hold(i, self);
            table.finish(i, convert(i));
            const char tick = 1;
            [[maybe_unused]] const ssize_t sent = ::write(notify, &tick, 1);  // a lost tick only delays the bar
        }
    }
    platform::removePrivateTempFolder();  // one this worker made itself; _exit skips exit handlers
    ::_exit(0);
}

}  // namespace

RunTally runJobs(std::size_t count, int workers, const MakeConverter& makeConverter,
                 const ReportFailure& report, Progress& progress) {
    if (workers <= 1 || count <= 1) {
        return runHere(count, makeConverter, report, progress);
    }
    std::unique_ptr<SharedTable> shared;
    try {
        shared = std::make_unique<SharedTable>(count);
    } catch (const std::bad_alloc&) {
        return runHere(count, makeConverter, report, progress);
    }
    SharedTable& table = *shared;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return runHere(count, makeConverter, report, progress);
    }
    // A worker that finds the parent gone must not die of SIGPIPE in the middle of a file.
    std::signal(SIGPIPE, SIG_IGN);

    int live = 0;
    auto spawn = [&]() {
        std::fflush(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeEnds[0]);
            workerMain(table, count, makeConverter, pipeEnds[1]);
        }
        if (pid > 0) {
            ++live;
        }
        return pid > 0;
    };

    RunTally counts;
    std::size_t reported = 0;
    while (reported < count) {
        int status = 0;
        for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;) {
            --live;
            if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0)) {
                std::string why = WIFSIGNALED(status)
                                      ? "stopped by signal " + std::to_string(WTERMSIG(status))
                                      : "exited with " + std::to_string(WEXITSTATUS(status));
                for (std::size_t i = reported; i < count; ++i) {
                    if (table.state(i) == pid) {
                        table.finish(i, {false, "the conversion process " + why});
                    }
                }
            }
        }
        while (live < workers && !table.allClaimed() && spawn()) {
        }
        if (live == 0 && !table.allClaimed()) {
            // No process could be started: convert the rest here.
            ConvertJob convert = makeConverter();
            for (std::size_t i = table.claim(); i < count; i = table.claim()) {
                table.finish(i, convert(i));
            }
        }
        if (live == 0) {
            // Every worker is gone: a job claimed by none that finished failed with it.
            for (std::size_t i = reported; i < count; ++i) {
                if (table.state(i) >= 0) {
                    table.finish(i, {false, "the conversion process stopped before this file"});
                }
            }
        }
        for (; reported < count && table.state(reported) < 0; ++reported) {
            const std::int32_t state = table.state(reported);
            tally(counts, reported, state == kFailed, state == kIncomplete,
                  table.message(reported), report);
        }
        progress.update(reported);
        if (reported < count) {
            pollfd wait{pipeEnds[0], POLLIN, 0};
            if (::poll(&wait, 1, 50) > 0) {
                char ticks[256];
                [[maybe_unused]] const ssize_t taken = ::read(pipeEnds[0], ticks, sizeof ticks);
            }
        }
    }
    while (live > 0 && ::waitpid(-1, nullptr, 0) > 0) {
        --live;
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return counts;
}

}  // namespace tarvex::cli
