// The process's private temporary folder: made once with mkdtemp, so its name cannot be
// guessed or planted by anybody else, and removed when the process that made it ends.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "system_error.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::platform {

namespace {

constexpr const char* kFolderPattern = "/tarvex-XXXXXX";

struct TempFolderState {
    std::mutex mutex;
    std::string folder;  // ends with "/"; empty until made
    pid_t maker = 0;     // the process that made it, the only one that removes it
    bool cleanupRegistered = false;
};

TempFolderState& state() {
    // Made before the exit handler is registered, so it outlives the handler's run.
    static TempFolderState shared;
    return shared;
}

// Accepts folder only when it is a real directory owned by us with no access for others.
bool checkPrivateFolder(const std::string& folder, std::string& error) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        error = errnoText("cannot inspect " + folder, errno);
        return false;
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        error = folder + " is not a real folder";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        error = folder + " belongs to another user";
        return false;
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        error = folder + " is open to other users";
        return false;
    }
    return true;
}

std::string withoutSlash(const std::string& folder) {
    return folder.substr(0, folder.size() - 1);
}

bool isFolder(const char* path) {
    struct stat info {};
    return path != nullptr && path[0] == '/' && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Where the folder may go, best first: the user's runtime folder, then TMPDIR or /tmp.
std::vector<std::string> candidateRoots() {
    std::vector<std::string> roots;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); isFolder(runtime)) {
        roots.emplace_back(runtime);
    }
    const char* tmp = std::getenv("TMPDIR");
    roots.emplace_back(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp");
    return roots;
}

void removeFolderLocked(TempFolderState& shared) {
    if (shared.folder.empty() || shared.maker != ::getpid()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(shared.folder, ignored);  // never follows a symlink inside
    shared.folder.clear();
}

void removeAtExit() {
    TempFolderState& shared = state();
    const std::lock_guard lock(shared.mutex);
    removeFolderLocked(shared);
}

bool makeFolder(TempFolderState& shared, std::string& error) {
    std::string failures;
    for (const std::string& root : candidateRoots()) {
        std::string pattern = (root.back() == '/' ? root.substr(0, root.size() - 1) : root) +
                              kFolderPattern;
        if (::mkdtemp(pattern.data()) == nullptr) {
            failures += (failures.empty() ? "" : "; ") +
                        errnoText("cannot create a folder in " + root, errno);
            continue;
        }
        shared.folder = pattern + "/";
        shared.maker = ::getpid();
        if (!shared.cleanupRegistered) {
            shared.cleanupRegistered = std::atexit(removeAtExit) == 0;
        }
        return true;
    }
    error = failures;
    return false;
}

}  // namespace

bool privateTempFolder(std::string& folder, std::string& error) {
    TempFolderState& shared = state();
    const std::lock_guard lock(shared.mutex);
    if (!shared.folder.empty()) {
        struct stat info {};
        if (::lstat(withoutSlash(shared.folder).c_str(), &info) != 0 && errno == ENOENT) {
            shared.folder.clear();  // removed behind our back: make a fresh one
        }
    }
    if (shared.folder.empty() && !makeFolder(shared, error)) {
        return false;
    }
    // lstat on the name without its "/", which would resolve a symlink put in its place.
    if (!checkPrivateFolder(withoutSlash(shared.folder), error)) {
        return false;
    }
    folder = shared.folder;
    return true;
}

void removePrivateTempFolder() {
    TempFolderState& shared = state();
    const std::lock_guard lock(shared.mutex);
    removeFolderLocked(shared);
}

}  // namespace tarvex::platform
