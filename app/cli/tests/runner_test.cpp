#include "runner.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace {

using tarvex::cli::ConvertJob;
using tarvex::cli::FileOutcome;
using tarvex::cli::Progress;
using tarvex::cli::runJobs;

// Fails every job whose index is a multiple of three, after a delay that makes later jobs
// finish first; job 4 kills its worker process outright; job 7 converts a file that ends early.
ConvertJob makeJob() {
    return [](std::size_t i) -> FileOutcome {
        if (i == 4) {
            ::raise(SIGKILL);
        }
        if (i % 3 == 0) {
            ::usleep(static_cast<useconds_t>(20000 * (10 - i)));
            return {false, "failed " + std::to_string(i)};
        }
        if (i == 7) {
            return {true, "ends early 7", true};
        }
        return {true, {}};
    };
}

TEST(Runner, WorkersReportFailuresInJobOrderAndACrashFailsOnlyItsJob) {
    for (int workers : {2, 3}) {
        SCOPED_TRACE(workers);
        std::vector<std::pair<std::size_t, std::string>> reported;
        Progress progress(10, false);
        const tarvex::cli::RunTally counts = runJobs(
            10, workers, [] { return makeJob(); },
            [&](std::size_t i, const std::string& message) { reported.emplace_back(i, message); },
            progress);
        EXPECT_EQ(counts.failed, 5u);
        EXPECT_EQ(counts.incomplete, 1u);
        std::vector<std::pair<std::size_t, std::string>> expected{
            {0, "failed 0"},
            {3, "failed 3"},
            {4, "the conversion process stopped by signal 9"},
            {6, "failed 6"},
            {7, "ends early 7"},
            {9, "failed 9"}};
        EXPECT_EQ(reported, expected);
    }
}

TEST(Runner, OneWorkerRunsInThisProcess) {
    pid_t self = ::getpid();
    std::vector<pid_t> seen;
    Progress progress(3, false);
    const tarvex::cli::RunTally counts = runJobs(
        3, 1,
        [&] {
            return [&](std::size_t) -> FileOutcome {
                seen.push_back(::getpid());
                return {true, {}};
            };
        },
        [](std::size_t, const std::string&) {}, progress);
    EXPECT_EQ(counts.failed + counts.incomplete, 0u);
    EXPECT_EQ(seen, std::vector<pid_t>(3, self));
}

}  // namespace
