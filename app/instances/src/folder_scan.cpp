/*
 * Scans a folder for DICOM instances: walkFolder lists the regular files, then headers are read in
 * parallel for files not met in an earlier scan. A process-wide FolderMemory maps each folder path
 * to the FileKey of every file seen there, paired with its header or with null for a file holding
 * no instance, so an unchanged file is not read again. Reader threads share an atomic cursor into
 * the list of files to read, and each writes only the headers and done slots it claimed. The
 * results go back into memory unless the scan was stopped; forgetScannedFolders drops all of them.
 */
#include "instances/folder_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

namespace tarvex::instances {

namespace {

// At most this many folders are remembered; beyond that, the folder stored longest ago is evicted.
constexpr std::size_t kRememberedFolders = 8;
constexpr unsigned kMaxReaders = 4;

// What earlier scans of a folder read: a null header marks a file that holds no instance.
using KnownFiles = std::map<FileKey, std::shared_ptr<const InstanceHeader>>;

class FolderMemory {
public:
    // A function-local static, so every scan in the process shares one memory, built on first use.
    static FolderMemory& instance() {
        static FolderMemory memory;
        return memory;
    }

    KnownFiles recall(const std::string& folder) {
        std::lock_guard lock(m_mutex);
        auto it = m_folders.find(folder);
        // Returns a copy, so the caller works on it without holding the lock while another scan
        // may replace the entry.
        return it != m_folders.end() ? it->second.files : KnownFiles{};
    }

    void keep(const std::string& folder, KnownFiles files) {
        std::lock_guard lock(m_mutex);
        // Only keep advances the stamp and recall does not, so the eviction below removes the
        // folder whose results were stored longest ago.
        m_folders[folder] = {std::move(files), ++m_clock};
        while (m_folders.size() > kRememberedFolders) {
            auto oldest = std::min_element(m_folders.begin(), m_folders.end(),
                                           [](const auto& a, const auto& b) {
                                               return a.second.lastUse < b.second.lastUse;
                                           });
            m_folders.erase(oldest);
        }
    }

    void clear() {
        std::lock_guard lock(m_mutex);
        m_folders.clear();
    }

private:
    struct Entry {
        KnownFiles files;
        uint64_t lastUse = 0;
    };
    std::mutex m_mutex;
    std::map<std::string, Entry> m_folders;
    uint64_t m_clock = 0;
};

// Only the last path component is compared, so /x/dicomdir and /x/DicomDir are both kept out of
// instance reading.
bool isDicomdirName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return strcasecmp(name.c_str(), "DICOMDIR") == 0;
}

std::shared_ptr<const InstanceHeader> readIfDicom(const std::string& path) {
    // The cheap look at the first bytes spares a full toolkit read for most files that are not
    // DICOM.
    if (isDicomdirName(path) || !mayBeDicom(path)) {
        return nullptr;
    }
    HeaderRead read = readInstanceHeader(path);
    if (!read.header) {
        return nullptr;
    }
    // readInstanceHeader gives no header when the instance UID is empty, so every non-null result
    // here carries a UID.
    return std::make_shared<const InstanceHeader>(std::move(*read.header));
}

}  // namespace

bool mayBeDicom(const std::string& path) {
    // O_NONBLOCK keeps open from waiting on a FIFO or similar special file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    // 132 bytes covers the 128-byte preamble plus the four-byte DICM marker tested in
    // mayBeDicomBytes.
    std::array<unsigned char, 132> head{};
    const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
    (void)::close(fd);
    return n > 0 && mayBeDicomBytes({head.data(), static_cast<std::size_t>(n)});
}

bool mayBeDicomBytes(std::span<const unsigned char> head) {
    if (head.size() >= 132 && std::memcmp(head.data() + 128, "DICM", 4) == 0) {
        return true;
    }
    // Without a preamble a file starts with its meta group or a group 0008 element, in
    // either byte order.
    if (head.size() < 8) {
        return false;
    }
    // The first tag's group is tested in both byte orders: bytes 02 00 or 08 00 start a
    // little-endian file, and 00 02 or 00 08 start a big-endian one.
    const bool little = head[1] == 0x00 && (head[0] == 0x02 || head[0] == 0x08);
    const bool big = head[0] == 0x00 && (head[1] == 0x02 || head[1] == 0x08);
    return little || big;
}

FolderScan scanFolder(const std::string& folder, const WalkLimits& limits, unsigned threads,
                      const std::string& skip) {
    FolderScan scan;
    WalkResult walk = walkFolder(folder, limits);
    scan.filesSeen = walk.files.size();
    scan.fileLimitReached = walk.fileLimitReached;
    scan.timeLimitReached = walk.timeLimitReached;
    scan.stopped = walk.stopped;
    scan.error = std::move(walk.error);
    // After a walk error there is no file list to read, but the limit flags copied above are still
    // reported.
    if (!scan.error.empty()) {
        return scan;
    }

    // Lookups match on FileKey, so a file renamed but otherwise unchanged is still recognised,
    // while a new size or modification time forces a fresh read.
    const KnownFiles known = FolderMemory::instance().recall(folder);
    std::vector<std::shared_ptr<const InstanceHeader>> headers(walk.files.size());
    // char rather than bool, because vector<bool> packs bits and threads writing neighbouring
    // slots would then race.
    std::vector<char> done(walk.files.size(), 0);
    std::vector<std::size_t> toRead;
    for (std::size_t i = 0; i < walk.files.size(); ++i) {
        if (!skip.empty() && walk.files[i].path == skip) {
            continue;  // neither done nor remembered: another report's scan still reads it
        }
        if (auto it = known.find(walk.files[i].key); it != known.end()) {
            headers[i] = it->second;
            done[i] = 1;
        } else {
            toRead.push_back(i);
        }
    }

    std::atomic<std::size_t> next{0};
    std::atomic<bool> late{false};
    std::atomic<bool> stopped{false};
    auto reader = [&] {
        for (;;) {
            // Stop and deadline are checked before each claim, so a reader finishes at most the
            // file in hand; unclaimed files stay not done and are neither reported nor remembered.
            if (limits.stop != nullptr && limits.stop->load(std::memory_order_relaxed)) {
                stopped = true;
                return;
            }
            if (std::chrono::steady_clock::now() >= limits.deadline) {
                late = true;
                return;
            }
            // fetch_add hands each index to exactly one thread, and each thread leaves once the
            // cursor passes the end.
            const std::size_t at = next.fetch_add(1);
            if (at >= toRead.size()) {
                return;
            }
            const std::size_t i = toRead[at];
            headers[i] = readIfDicom(walk.files[i].path);
            done[i] = 1;
        }
    };
    if (threads == 0) {
        // hardware_concurrency may report 0, so it is clamped to the range 1 to 4.
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxReaders);
    }
    // One thread per 16 files to read, plus one: 40 files with 4 allowed gives min(4, 40/16+1) = 3
    // threads, and no files gives 1, which returns at once. The calling thread is one of the
    // readers, so only count-1 threads are started.
    const auto count =
        static_cast<unsigned>(std::min<std::size_t>(threads, toRead.size() / 16 + 1));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < count; ++t) {
        pool.emplace_back(reader);
    }
    reader();
    for (std::thread& t : pool) {
        t.join();
    }
    scan.timeLimitReached = scan.timeLimitReached || late;
    scan.stopped = scan.stopped || stopped;

    // learned holds only files read or recalled in this scan, so entries for files gone from the
    // folder, or skipped, drop out of memory when it is kept.
    KnownFiles learned;
    for (std::size_t i = 0; i < walk.files.size(); ++i) {
        if (done[i] == 0) {
            continue;
        }
        learned.emplace(walk.files[i].key, headers[i]);
        if (headers[i]) {
            scan.instances.push_back({walk.files[i].path, headers[i]});
        }
    }
    // Counts the files actually read now: recalled files and files left when stopped or late are
    // excluded.
    scan.headersRead = toRead.size() - static_cast<std::size_t>(std::count_if(
                                           toRead.begin(), toRead.end(),
                                           [&](std::size_t i) { return done[i] == 0; }));
    // A late scan is still kept, so the next scan recalls what was read and reads only the rest.
    if (!scan.stopped) {
        FolderMemory::instance().keep(folder, std::move(learned));
    }
    return scan;
}

void forgetScannedFolders() {
    FolderMemory::instance().clear();
}

}  // namespace tarvex::instances
