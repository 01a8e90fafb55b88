/*
 * Builds a list of document summaries from a path that names either a folder or a DICOMDIR file.
 * scanDocuments resolves the path and chooses between walking the folder and reading the DICOMDIR.
 * Both routes hand their file paths to readAll, which reads summaries on a small pool of threads
 * and drops files that turned out to be neither documents nor problems. An optional stop flag is
 * polled between files, and an optional progress record receives the counts of files found and
 * read; either may be null.
 */
#include "documents/document_scan.h"

#include <algorithm>
#include <thread>

#include <strings.h>

#include "instances/dicomdir.h"
#include "instances/folder_walk.h"

namespace tarvex::documents {

namespace {

// Upper bound on the default thread count, used when ScanLimits asks for 0.
constexpr unsigned kMaxReaders = 4;

bool stopRequested(const std::atomic<bool>* stop) {
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// Reads the summaries of paths on several threads; a path whose slot stays unread (the scan
// was stopped) is left out.
std::vector<DocumentSummary> readAll(const std::vector<std::string>& paths, unsigned threads,
                                     ScanProgress* progress, const std::atomic<bool>* stop,
                                     bool& stopped) {
    std::vector<DocumentSummary> read(paths.size());
    std::vector<char> done(paths.size(), 0);
    std::atomic<std::size_t> next{0};
    // Each reader claims the next index from the atomic counter, so every slot of read and done is
    // written by exactly one thread. The joins below finish before any slot is inspected.
    auto reader = [&] {
        for (;;) {
            if (stopRequested(stop)) {
                return;
            }
            const std::size_t at = next.fetch_add(1);
            if (at >= paths.size()) {
                return;
            }
            read[at] = readDocumentSummary(paths[at]);
            done[at] = 1;
            if (progress != nullptr) {
                progress->filesRead.fetch_add(1, std::memory_order_relaxed);
            }
        }
    };
    if (threads == 0) {
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxReaders);
    }
    // One reader per 16 paths plus one, capped at threads: 40 paths give 40/16+1 = 3 readers. The
    // calling thread is one of them, so count-1 threads are started.
    const auto count = static_cast<unsigned>(std::min<std::size_t>(threads, paths.size() / 16 + 1));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < count; ++t) {
        pool.emplace_back(reader);
    }
    reader();
    for (std::thread& t : pool) {
        t.join();
    }
    std::vector<DocumentSummary> kept;
    // An unread slot marks the list as stopped. stopped is only set here, never cleared, so a stop
    // the walk already reported is kept. Files with no document kind and no problem are left out.
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (!done[i]) {
            stopped = true;
        } else if (read[i].kind != DocumentKind::None || !read[i].problem.empty()) {
            kept.push_back(std::move(read[i]));
        }
    }
    return kept;
}

DocumentSummary failure(std::string path, std::string problem) {
    DocumentSummary doc;
    doc.path = std::move(path);
    doc.problem = std::move(problem);
    return doc;
}

void scanFolder(DocumentList& list, const ScanLimits& limits, ScanProgress* progress,
                const std::atomic<bool>* stop) {
    instances::WalkLimits walkLimits;
    walkLimits.maxFiles = limits.maxFiles;
    walkLimits.maxDepth = limits.maxDepth;
    walkLimits.stop = stop;
    instances::WalkResult walk = instances::walkFolder(list.source, walkLimits);
    list.error = std::move(walk.error);
    list.fileLimitReached = walk.fileLimitReached;
    list.stopped = walk.stopped;
    list.filesSeen = walk.files.size();
    std::vector<std::string> paths;
    paths.reserve(walk.files.size());
    // DICOMDIR files found by the walk count in filesSeen but are not read as documents.
    for (instances::FoundFile& file : walk.files) {
        if (!isDicomdirPath(file.path)) {
            paths.push_back(std::move(file.path));
        }
    }
    if (progress != nullptr) {
        progress->filesFound = paths.size();
    }
    list.documents = readAll(paths, limits.threads, progress, stop, list.stopped);
}

void scanDicomdir(DocumentList& list, const ScanLimits& limits, ScanProgress* progress,
                  const std::atomic<bool>* stop) {
    instances::DicomdirRead read = instances::readDicomdir(list.source);
    if (!read.error.empty()) {
        list.error = "the DICOMDIR cannot be read: " + read.error;
        return;
    }
    // Records of other classes (images) are not opened; a record without a class could be
    // anything and is.
    std::vector<std::string> paths;
    std::vector<DocumentSummary> missing;
    for (instances::DicomdirEntry& entry : read.entries) {
        // Records whose class is known and is not a document class are skipped. A record with no
        // class is read, so the file itself decides.
        if (!entry.sopClassUid.empty() && kindOfClass(entry.sopClassUid) == DocumentKind::None) {
            continue;
        }
        // A listed file that is absent becomes a problem entry carrying the record's UIDs and the
        // kind its class implies.
        if (!entry.exists) {
            DocumentSummary doc = failure(entry.path, "the DICOMDIR lists this file, but it is not there");
            doc.sopClassUid = entry.sopClassUid;
            doc.sopInstanceUid = entry.sopInstanceUid;
            doc.kind = kindOfClass(entry.sopClassUid);
            missing.push_back(std::move(doc));
            continue;
        }
        paths.push_back(std::move(entry.path));
    }
    // Counts every record, including those skipped above.
    list.filesSeen = read.entries.size();
    if (progress != nullptr) {
        progress->filesFound = paths.size();
    }
    // Results are ordered as read files, then missing ones, then the file IDs the DICOMDIR reader
    // refused.
    list.documents = readAll(paths, limits.threads, progress, stop, list.stopped);
    for (DocumentSummary& doc : missing) {
        list.documents.push_back(std::move(doc));
    }
    for (const std::string& fileId : read.refusedFileIds) {
        list.documents.push_back(failure(
            fileId, "refused: the DICOMDIR's record points outside the DICOMDIR's folder"));
    }
}

}  // namespace

// Compares only the last '/'-separated component and ignores case, so "a/dicomdir" matches.
bool isDicomdirPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return strcasecmp(name.c_str(), "DICOMDIR") == 0;
}

DocumentList scanDocuments(const std::string& path, const ScanLimits& limits,
                           ScanProgress* progress, const std::atomic<bool>* stop) {
    DocumentList list;
    list.source = instances::canonicalPath(path);
    // An empty canonical path means the path could not be resolved. The list then keeps the path
    // as given and reports it as missing without scanning.
    if (list.source.empty()) {
        list.source = path;
        list.error = "it does not exist";
        return list;
    }
    list.fromDicomdir = isDicomdirPath(list.source);
    if (list.fromDicomdir) {
        scanDicomdir(list, limits, progress, stop);
    } else {
        scanFolder(list, limits, progress, stop);
    }
    return list;
}

}  // namespace tarvex::documents
