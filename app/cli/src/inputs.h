// The files one run converts, in a fixed order, with where each one's outputs go.
#pragma once

#include <string>
#include <vector>

namespace tarvex::cli {

struct Job {
    std::string input;       // the DICOM file as given or found
    std::string outputStem;  // outputs are outputStem + ".xml" / ".html" / ".json"
    std::string problem;     // set when the job fails before any conversion
    std::string bulkStem;    // bulk data of the JSON goes below bulkStem + ".bulk/"
};

// Files are taken as given; folders are walked recursively in name order, not following
// symlinked folders and skipping what an earlier run wrote: files ending in ".xml", ".html",
// ".json" or ".csv", and folders ending in ".bulk". With outputDir empty each output lies
// beside its input; otherwise in outputDir, below the same relative folder as the input had
// below the walked folder. The bulk stem is laid out the same way below bulkDir (empty: no
// bulk data). Two inputs that would write the same output or bulk data: the later one gets a
// problem.
std::vector<Job> collectJobs(const std::vector<std::string>& paths, const std::string& outputDir,
                             const std::string& bulkDir = {});

}  // namespace tarvex::cli
