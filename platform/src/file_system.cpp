#include "platform/file_system.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "system_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::platform {

namespace {

// Closes a descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and reports whether the close succeeded (a write error can surface here).
    bool reset() {
        if (m_fd < 0) {
            return true;
        }
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

enum class Durability { Cache, Disk };

// The process's umask, read without changing it: setting it to read it back would, for a
// moment, let files other threads create meanwhile be open to everybody.
mode_t currentUmask() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status != nullptr) {
        std::array<char, 256> line{};
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line.data(), static_cast<int>(line.size()), status) != nullptr) {
            found = std::sscanf(line.data(), "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) {
            return static_cast<mode_t>(mask);
        }
    }
    const mode_t mask = ::umask(022);  // kernels before 4.7 do not show it
    ::umask(mask);
    return mask;
}

// The mode a replacement gets: the old file's, else the usual one for new user files.
mode_t replacementMode(const std::string& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        return old.st_mode & 07777;
    }
    return 0666 & ~currentUmask();
}

// Writes straight into a target that is a character device or a named pipe (/dev/null,
// /dev/stdout, a pipe a script made): such a target has no folder to put a fresh file in
// and renaming over it, as root, would replace the device with a plain file.
template <typename Producer>
bool writeThrough(const std::string& target, std::string& error, Producer&& produce) {
    FileDescriptor out(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!out.valid()) {
        error = errnoText("cannot open " + target, errno);
        return false;
    }
    bool ok = produce(out.get(), error);
    if (!out.reset() && ok) {
        error = errnoText("cannot write " + target, errno);
        ok = false;
    }
    return ok;
}

// Streams bytes from a producer into a fresh file beside target, then renames it over
// target. The fresh file is removed when anything fails.
template <typename Producer>
bool replaceFile(const std::string& target, Durability durability, std::string& error,
                 Producer&& produce) {
    if (writesStraightThrough(target)) {
        return writeThrough(target, error, std::forward<Producer>(produce));
    }
    std::string pattern = target + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FileDescriptor out(::mkstemp(name.data()));
    if (!out.valid()) {
        error = errnoText("cannot create a file beside " + target, errno);
        return false;
    }
    std::string fresh(name.data());
    bool ok = produce(out.get(), error);
    if (ok && ::fchmod(out.get(), replacementMode(target)) != 0) {
        error = errnoText("cannot set the mode of " + fresh, errno);
        ok = false;
    }
    if (ok && durability == Durability::Disk && ::fsync(out.get()) != 0) {
        error = errnoText("cannot write " + fresh, errno);
        ok = false;
    }
    if (!out.reset() && ok) {
        error = errnoText("cannot write " + fresh, errno);
        ok = false;
    }
    if (ok && ::rename(fresh.c_str(), target.c_str()) != 0) {
        error = errnoText("cannot replace " + target, errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(fresh.c_str());
    }
    return ok;
}

}  // namespace

bool writesStraightThrough(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 &&
           (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
}

bool copyFileReplacing(const std::string& from, const std::string& to, std::string& error) {
    // Non-blocking, so that a named pipe given as the source is refused instead of waited on.
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!in.valid()) {
        error = errnoText("cannot open " + from, errno);
        return false;
    }
    struct stat source {};
    if (::fstat(in.get(), &source) != 0 || !S_ISREG(source.st_mode)) {
        error = from + " is not a regular file";
        return false;
    }
    struct stat target {};
    if (::stat(to.c_str(), &target) == 0 && target.st_dev == source.st_dev &&
        target.st_ino == source.st_ino) {
        return true;  // already there
    }
    return replaceFile(to, Durability::Cache, error, [&](int out, std::string& err) {
        std::array<char, 65536> buffer{};
        for (;;) {
            ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                err = errnoText("cannot read " + from, errno);
                return false;
            }
            if (got == 0) {
                return true;
            }
            if (!writeAll(out, buffer.data(), static_cast<std::size_t>(got))) {
                err = errnoText("cannot write beside " + to, errno);
                return false;
            }
        }
    });
}

bool writeFileReplacing(const std::string& path, std::string_view content, std::string& error) {
    return replaceFile(path, Durability::Disk, error, [&](int out, std::string& err) {
        if (!writeAll(out, content.data(), content.size())) {
            err = errnoText("cannot write beside " + path, errno);
            return false;
        }
        return true;
    });
}

bool streamFileReplacing(const std::string& path, const FileProducer& produce,
                         std::string& error) {
    return replaceFile(path, Durability::Cache, error, [&](int out, std::string& err) {
        int writeError = 0;
        const WriteBytes write = [&](std::string_view bytes) {
            if (writeError == 0 && !writeAll(out, bytes.data(), bytes.size())) {
                writeError = errno;
            }
            return writeError == 0;
        };
        const bool produced = produce(write, err);
        if (writeError != 0) {
            err = errnoText("cannot write beside " + path, writeError);
            return false;
        }
        return produced;
    });
}

bool canReadRegularFile(const std::string& path, std::string& reason) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = std::strerror(EISDIR);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "Not a regular file";
        return false;
    }
    return true;
}

std::string executablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (got < 0) {
            return {};
        }
        if (static_cast<std::size_t>(got) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(got));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string currentFolder() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

bool setCurrentFolder(const std::string& folder) {
    return ::chdir(folder.c_str()) == 0;
}

std::string fileNameOfPath(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string folderOfPath(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace tarvex::platform
