/*
 * Wraps three POSIX and Linux calls; each quietly returns an empty or raw result instead of
 * reporting an error.
 */
#include "platform/system_info.h"

#include <array>
#include <vector>

#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarvex::platform {

std::string hostName() {
    std::array<char, 256> buffer{};
    // Passing one byte less than the buffer keeps its last zero, so the name stays terminated even
    // when gethostname truncates it.
    if (gethostname(buffer.data(), buffer.size() - 1) != 0) {
        return {};
    }
    return std::string(buffer.data());
}

std::string userName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no limit to report; 16384 bytes is used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return {};
    }
    return std::string(found->pw_name);
}

long threadId() {
    return static_cast<long>(syscall(SYS_gettid));
}

}  // namespace tarvex::platform
