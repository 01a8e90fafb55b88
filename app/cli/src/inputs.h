// The files one run converts, in a fixed order, with where each one's outputs go.
#pragma once

#include <string>
#include <vector>

namespace tarvex::cli {

struct Job {
    std::string input;       // the DICOM file as given or found
    std::string outputStem;  // outputs are outputStem + ".xml" / ".html"
    std::string problem;     // set when the job fails before any conversion
};

// Files are taken as given; folders are walked recursively in name order, not following
// symlinked folders and skipping files ending in ".xml" or ".html" (reports written by an
// earlier run). With outputDir empty each output lies beside its input; otherwise in
// outputDir, below the same relative folder as the input had below the walked folder.
// Two inputs that would write the same output: the later one gets a problem.
std::vector<Job> collectJobs(const std::vector<std::string>& paths, const std::string& outputDir);

}  // namespace tarvex::cli
