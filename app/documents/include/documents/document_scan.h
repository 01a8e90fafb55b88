// Every document below a folder, or listed by a DICOMDIR: structured reports of any class, key
// object selections, encapsulated PDF and CDA documents, each with its summary; and each file
// that could be one but cannot be read, listed with the reason.
//
// Headers are read on several threads. The scan can be stopped from another thread and
// reports its progress through counters another thread may read at any time. Nothing a folder
// or DICOMDIR holds is trusted: the walk follows no symlink out of the folder, and a DICOMDIR
// record whose path leaves the DICOMDIR's folder is listed as refused, never read.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "documents/document_summary.h"

namespace tarvex::documents {

struct ScanLimits {
    std::size_t maxFiles = 200000;
    int maxDepth = 16;
    unsigned threads = 0;  // header readers; 0: one per core, at most four
};

// Written by the scan, read by whoever shows its progress.
struct ScanProgress {
    std::atomic<std::size_t> filesFound{0};  // set once the walk (or the DICOMDIR read) is done
    std::atomic<std::size_t> filesRead{0};
};

struct DocumentList {
    std::string source;  // the folder or DICOMDIR scanned (canonical)
    bool fromDicomdir = false;
    // Documents and failures, in walk (or record) order.
    std::vector<DocumentSummary> documents;
    std::size_t filesSeen = 0;
    bool fileLimitReached = false;
    bool stopped = false;
    std::string error;  // the folder or DICOMDIR could not be read at all
};

// Whether path names a DICOMDIR (by its name, in any case).
[[nodiscard]] bool isDicomdirPath(const std::string& path);

// Scans the folder, or the DICOMDIR file, at path.
[[nodiscard]] DocumentList scanDocuments(const std::string& path, const ScanLimits& limits = {},
                                         ScanProgress* progress = nullptr,
                                         const std::atomic<bool>* stop = nullptr);

}  // namespace tarvex::documents
