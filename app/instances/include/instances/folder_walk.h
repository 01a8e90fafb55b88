// Lists the regular files below a folder, within limits, trusting nothing the folder holds:
// a symlink is followed only when what it points at lies inside the folder, a folder reached
// twice (a bind mount, a link back up) is walked once, and hidden entries (".name") are left.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tarvex::instances {

// What identifies one version of a file: the same key means the same bytes as when it was
// last read (unless someone rewrote it within the clock's resolution and kept its size).
struct FileKey {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    auto operator<=>(const FileKey&) const = default;
};

struct FoundFile {
    std::string path;
    FileKey key;
};

struct WalkLimits {
    std::size_t maxFiles = 20000;
    int maxDepth = 16;  // folders below the root that are entered
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    const std::atomic<bool>* stop = nullptr;  // set by another thread: the walk ends early
};

struct WalkResult {
    std::vector<FoundFile> files;
    bool fileLimitReached = false;
    bool timeLimitReached = false;
    bool stopped = false;
    std::string error;  // the root itself could not be read
};

// root must be a canonical (symlink-free, absolute) folder path.
[[nodiscard]] WalkResult walkFolder(const std::string& root, const WalkLimits& limits);

// Whether path lies inside folder (both canonical): folder itself does not count.
[[nodiscard]] bool isInside(const std::string& path, const std::string& folder);

// The folder part of path, without a trailing "/" ("/" for a file at the root).
[[nodiscard]] std::string folderOf(const std::string& path);

// The canonical form of path (symlinks resolved, absolute), or empty when it does not exist.
[[nodiscard]] std::string canonicalPath(const std::string& path);

}  // namespace tarvex::instances
