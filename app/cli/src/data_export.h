// The machine-readable outputs of one file: FILE-NAME.json (with its bulk data files) and
// its rows of the run's measurement table. The file is read once for both.
#pragma once

#include <cstddef>
#include <string>

#include "inputs.h"

namespace tarvex::cli {

struct DataExportSettings {
    bool json = false;       // write job.outputStem + ".json"
    bool bulkData = false;   // long binary values go to files below job.bulkStem + ".bulk/"
    std::string rowsFolder;  // measurement rows of job i go to rowsFolder + "<i>.csv"; empty: none
};

[[nodiscard]] bool wantsDataExport(const DataExportSettings& settings);

// Returns an empty text when everything asked for was written, else why not.
[[nodiscard]] std::string exportData(const Job& job, std::size_t index,
                                     const DataExportSettings& settings);

// The file that holds job index's rows, in a rows folder.
[[nodiscard]] std::string rowsFile(const std::string& rowsFolder, std::size_t index);

}  // namespace tarvex::cli
