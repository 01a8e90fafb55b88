/*
 * Walks a folder tree depth-first with an explicit stack and lists its regular files, each with a
 * FileKey made from device, inode, size and modification time. Each folder's names are read,
 * sorted and then examined, and its sub-folders are pushed in reverse so they are visited in name
 * order. Links are followed only when their canonical target lies strictly inside the root, and
 * device/inode sets keep any folder or file from being taken twice. The walk ends at maxFiles,
 * when the stop flag is set, or past the deadline, which is read once every 64 calls to finished;
 * maxDepth only limits how deep each branch goes. isInside, folderOf and canonicalPath are path
 * helpers also used by the DICOMDIR and index code.
 */
#include "instances/folder_walk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace tarvex::instances {

namespace {

// Checking the clock for every entry would cost more than the entry.
constexpr std::size_t kClockEvery = 64;

struct DirCloser {
    void operator()(DIR* dir) const { (void)::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// Nanoseconds let writes within one second still change the key where the filesystem records
// sub-second times; FolderMemory compares this key to decide whether a file must be read again.
FileKey keyOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size,
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Adds a slash only when one is missing, e.g. joined("/", "a") gives "/a".
std::string joined(const std::string& folder, const char* name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

class Walker {
public:
    Walker(const std::string& root, const WalkLimits& limits) : m_root(root), m_limits(limits) {}

    WalkResult run() {
        struct stat st {};
        // stat follows links, so a root given as a link to a folder is walked, and its device and
        // inode are marked visited so a link back to it is not entered.
        if (::stat(m_root.c_str(), &st) != 0) {
            m_result.error = std::strerror(errno);
            return std::move(m_result);
        }
        if (!S_ISDIR(st.st_mode)) {
            m_result.error = "it is not a folder";
            return std::move(m_result);
        }
        m_visited.insert({st.st_dev, st.st_ino});
        // Pairs of folder and depth, with the root at depth 0; taking from the back makes the walk
        // depth-first.
        std::vector<std::pair<std::string, int>> pending{{m_root, 0}};
        while (!pending.empty() && !finished()) {
            auto [folder, depth] = std::move(pending.back());
            pending.pop_back();
            readFolder(folder, depth, pending);
        }
        return std::move(m_result);
    }

private:
    // A limit flag, once set, stays set, so later calls return at once without reading the clock.
    bool finished() {
        if (m_result.fileLimitReached || m_result.timeLimitReached || m_result.stopped) {
            return true;
        }
        if (m_limits.stop != nullptr && m_limits.stop->load(std::memory_order_relaxed)) {
            m_result.stopped = true;
            return true;
        }
        if (++m_sinceClock >= kClockEvery) {
            m_sinceClock = 0;
            if (std::chrono::steady_clock::now() >= m_limits.deadline) {
                m_result.timeLimitReached = true;
                return true;
            }
        }
        return false;
    }

    void readFolder(const std::string& folder, int depth,
                    std::vector<std::pair<std::string, int>>& pending) {
        DirPtr dir(::opendir(folder.c_str()));
        if (!dir) {
            return;  // an unreadable sub-folder is passed over
        }
        // Sorted, so that the first copy of an instance found is the same on every walk.
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir.get())) {
            // Names starting with a dot are skipped, which drops . and .. along with hidden files
            // and folders.
            if (entry->d_name[0] != '.') {
                names.emplace_back(entry->d_name);
            }
        }
        // The folder is closed before its names are examined, so at most one directory handle is
        // open at a time.
        dir.reset();
        std::sort(names.begin(), names.end());
        std::vector<std::pair<std::string, int>> folders;
        for (const std::string& name : names) {
            if (finished()) {
                return;
            }
            std::string path = joined(folder, name.c_str());
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) {
                continue;
            }
            if (S_ISLNK(st.st_mode)) {
                // A link counts only when its canonical target lies strictly below the root. stat
                // on the target then replaces st, so the checks below see what the link points to,
                // and the listed path is the target's real path.
                std::string target = canonicalPath(path);
                if (target.empty() || !isInside(target, m_root) ||
                    ::stat(target.c_str(), &st) != 0) {
                    continue;  // a link out of the folder, or a dangling one
                }
                path = std::move(target);
            }
            if (S_ISDIR(st.st_mode)) {
                // Folders at maxDepth are seen but not entered: with maxDepth 1, files in the
                // root's direct sub-folders are listed but none deeper. The visited set refuses a
                // folder reached a second time, including through a link loop.
                if (depth < m_limits.maxDepth && m_visited.insert({st.st_dev, st.st_ino}).second) {
                    folders.emplace_back(std::move(path), depth + 1);
                }
            } else if (S_ISREG(st.st_mode)) {
                if (!m_seenFiles.insert({st.st_dev, st.st_ino}).second) {
                    continue;  // reached again through a link
                }
                // Checked after the duplicate test so a file reached twice does not count; exactly
                // maxFiles files are listed, and sub-folders gathered in this folder are then not
                // pushed.
                if (m_result.files.size() >= m_limits.maxFiles) {
                    m_result.fileLimitReached = true;
                    return;
                }
                m_result.files.push_back({std::move(path), keyOf(st)});
            }
        }
        // Walked in name order: the stack takes them last first.
        // NOLINTNEXTLINE(modernize-loop-convert): std::views::reverse fails with clang 14 here
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
            pending.push_back(std::move(*it));
        }
    }

    // Held by reference: root and limits must outlive the Walker, which walkFolder keeps for a
    // single run.
    const std::string& m_root;
    const WalkLimits& m_limits;
    WalkResult m_result;
    std::set<std::pair<dev_t, ino_t>> m_visited;
    std::set<std::pair<dev_t, ino_t>> m_seenFiles;
    std::size_t m_sinceClock = 0;
};

}  // namespace

// True only for paths strictly below folder, never for folder itself, and only at a component
// boundary: /data/a is inside /data, but /database is not.
bool isInside(const std::string& path, const std::string& folder) {
    if (folder == "/") {
        return path.size() > 1 && path[0] == '/';
    }
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// A bare name gives "." and a file in the root gives "/": /a/b gives /a, and /a gives /.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// realpath with a null buffer allocates its result, which is freed here; an empty string means the
// path could not be resolved, for example a missing file or a dangling link.
std::string canonicalPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

WalkResult walkFolder(const std::string& root, const WalkLimits& limits) {
    return Walker(root, limits).run();
}

}  // namespace tarvex::instances
