// Where the instances a report refers to are: an index by SOP Instance UID over the report's
// own folder and its sub-folders (the report itself left out), the nearest DICOMDIR in that folder or above it, and the
// extra folders the user chose, searched in that order (the first copy found wins).
//
// Only headers are read; the pixels stay in the files. The work is bounded in files and time
// and can be stopped from another thread; what a scan of a folder learned is kept for the next
// scan of that folder. Reading is local only, and no path from a file is trusted: DICOMDIR
// paths stay inside the DICOMDIR's folder, and a symlink is followed only when it points inside
// the folder being searched.
//
// No Qt here, on purpose: the window, tarvex-convert and a folder browser all use it.
// The toolkit's lookup callback must be registered, and the dictionary left unchanged while
// an index is built or searched.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instances/instance_header.h"

namespace tarvex::instances {

struct IndexLimits {
    std::size_t maxFilesPerFolder = 20000;
    std::chrono::milliseconds maxTime{20000};  // for the whole build
    int maxDepth = 16;                         // sub-folder levels entered
    int dicomdirLevelsUp = 8;                  // folders above the report's looked at
    unsigned threads = 0;                      // header readers; 0: one per core, at most four
};

// An instance the index knows: its file and header, or why the header is not there.
struct Located {
    std::string path;
    std::shared_ptr<const InstanceHeader> header;  // null when error says why
    std::string error;
};

class InstanceIndex {
public:
    struct Sources {
        std::string reportPath;            // its folder, sub-folders and DICOMDIR are searched
        std::vector<std::string> folders;  // searched after them, with their sub-folders
    };

    [[nodiscard]] static std::shared_ptr<const InstanceIndex> build(
        const Sources& sources, const IndexLimits& limits = {},
        const std::atomic<bool>* stop = nullptr);

    // The instance, or nullopt when no source holds it. A DICOMDIR's instance has its header
    // read on the first call (a record whose file is missing, or holds another instance,
    // comes back with an error). Thread-safe.
    [[nodiscard]] std::optional<Located> find(std::string_view sopInstanceUid) const;

    // What was searched, in order: folders, DICOMDIR files, each with a note when a limit
    // stopped its search ("/data/study (first 20000 files)").
    [[nodiscard]] const std::vector<std::string>& searched() const { return m_searched; }
    // The same as one line: "/data/study, /data/DICOMDIR".
    [[nodiscard]] std::string searchedText() const;
    // Instances found by the folder scans and DICOMDIR records listed.
    [[nodiscard]] std::size_t size() const { return m_scanned.size() + m_listed.size(); }
    // True when the build was stopped from outside before it was done.
    [[nodiscard]] bool stopped() const { return m_stopped; }

private:
    InstanceIndex() = default;
    void addFolder(const std::string& folder, const IndexLimits& limits,
                   std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* stop,
                   const std::string& skip = {});
    void addDicomdir(const std::string& reportFolder, int levelsUp);

    struct Listed {
        std::string path;
        bool exists = false;
        std::string dicomdir;
    };

    std::map<std::string, Located, std::less<>> m_scanned;
    std::map<std::string, Listed, std::less<>> m_listed;
    std::vector<std::string> m_searched;
    std::vector<std::string> m_folders;  // canonical folders scanned, to skip ones inside them
    bool m_stopped = false;

    // Headers of listed instances, read on first use.
    mutable std::mutex m_mutex;
    mutable std::map<std::string, Located, std::less<>> m_listedRead;
};

}  // namespace tarvex::instances
