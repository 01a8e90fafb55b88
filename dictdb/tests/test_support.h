// Helpers shared by the dictionary tests: a temporary folder, a message sink that
// records what would have been shown, and the process-wide event log pointed into
// the temporary folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "eventlog/event_log.h"
#include "testsupport/recording_sink.h"
#include "testsupport/scratch_dir.h"

namespace tarvex::dictdb::testing_support {

namespace fs = std::filesystem;

using TempDir = tarvex::testing::ScratchDir;
using tarvex::testing::RecordingSink;
using tarvex::testing::Shown;

// Points the process-wide event log at a file for the life of the object.
class EventLogRedirect {
public:
    explicit EventLogRedirect(std::string path) : saved_(eventlog::GetEventLog().LogFile()) {
        eventlog::GetEventLog().SetLogFile(std::move(path));
    }
    ~EventLogRedirect() { eventlog::GetEventLog().SetLogFile(saved_); }

private:
    std::string saved_;
};

inline void writeFile(const std::string& path, std::string_view content) {
    tarvex::testing::put(path, content);
}

inline std::string readFile(const std::string& path) {
    return tarvex::testing::slurp(path);
}

inline std::string bundledDictionary() {
    return std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt";
}

inline std::string testData(std::string_view name) {
    return std::string(DICTDB_TEST_DATA) + "/" + std::string(name);
}

}  // namespace tarvex::dictdb::testing_support
