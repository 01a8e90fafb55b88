// Runs the conversions of one batch, in this process or in forked worker processes.
#pragma once

#include <cstddef>
#include <functional>

#include "file_converter.h"
#include "progress.h"

namespace tarvex::cli {

// Converts job i of count; called in the process that converts it.
using ConvertJob = std::function<FileOutcome(std::size_t index)>;
// Makes the converting function of one process (this one, or each worker after the fork).
using MakeConverter = std::function<ConvertJob()>;
// Called in this process, once per failed or incomplete job, in job order.
using ReportFailure = std::function<void(std::size_t index, const std::string& message)>;

struct RunTally {
    std::size_t failed = 0;
    std::size_t incomplete = 0;  // converted from a file that ends early
};

// workers 1: everything runs here. More: that many processes forked from this one (after
// start-up, so each has the loaded dictionary) take jobs one at a time from a shared
// counter; a worker that dies fails only the job it held and is replaced. Failures and
// incomplete files are reported in job order whatever the order of completion.
RunTally runJobs(std::size_t count, int workers, const MakeConverter& makeConverter,
                 const ReportFailure& report, Progress& progress);

}  // namespace tarvex::cli
