#include "pending_file.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xmlconv {

namespace {

constexpr int kAttempts = 100;

std::atomic<unsigned> g_serial{0};

// A device or named pipe (/dev/null, /dev/stdout) is written into: renaming a fresh file over
// it, as root, would replace the device with a plain file.
bool isDeviceOrPipe(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
}

}  // namespace

PendingFile::PendingFile(const char* target) : m_target(target) {
    if (isDeviceOrPipe(target)) {
        const int fd = ::open(target, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        m_file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
        if (fd >= 0 && m_file == nullptr) {
            ::close(fd);
        }
        return;
    }
    const std::string stem = m_target + ".part-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < kAttempts && m_file == nullptr; ++attempt) {
        std::string name = stem;
        name += std::to_string(g_serial.fetch_add(1));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return;
        }
        struct stat old {};
        if (::stat(target, &old) == 0 && S_ISREG(old.st_mode)) {
            (void)::fchmod(fd, old.st_mode & 07777);
        }
        m_file = ::fdopen(fd, "wb");
        if (m_file == nullptr) {
            ::close(fd);
            ::unlink(name.c_str());
            return;
        }
        m_fresh = std::move(name);
    }
}

PendingFile::~PendingFile() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
    if (!m_fresh.empty()) {
        ::unlink(m_fresh.c_str());
    }
}

bool PendingFile::commit() {
    if (m_file == nullptr) {
        return false;
    }
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (m_fresh.empty()) {
        return closed;  // written straight into a device or pipe
    }
    if (!closed || ::rename(m_fresh.c_str(), m_target.c_str()) != 0) {
        return false;  // the destructor removes the fresh file
    }
    m_fresh.clear();
    return true;
}

}  // namespace xmlconv
