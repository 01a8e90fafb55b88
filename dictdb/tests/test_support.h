// Helpers shared by the dictionary tests: a temporary folder, a message sink that
// records what would have been shown, and the process-wide event log pointed into
// the temporary folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "eventlog/event_log.h"
#include "platform/message_sink.h"

#include <stdlib.h>

namespace tarvex::dictdb::testing_support {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "dictdb-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

struct Shown {
    std::string text;
    platform::MessageIcon icon;
};

class RecordingSink final : public platform::MessageSink {
public:
    RecordingSink() : previous_(platform::setMessageSink(this)) {}
    ~RecordingSink() override { platform::setMessageSink(previous_); }
    void show(std::string_view text, platform::MessageIcon icon) override {
        shown.push_back({std::string(text), icon});
    }
    std::vector<Shown> shown;

private:
    platform::MessageSink* previous_;
};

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
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string bundledDictionary() {
    return std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt";
}

inline std::string testData(std::string_view name) {
    return std::string(DICTDB_TEST_DATA) + "/" + std::string(name);
}

}  // namespace tarvex::dictdb::testing_support
