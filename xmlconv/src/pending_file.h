// A file written under a fresh name beside its target and renamed onto the target only once
// it is complete: a reader never sees half a report, and a conversion that fails or runs out
// of memory leaves no partial file behind. The fresh file is made with O_EXCL (so nothing
// planted at its name is followed) and mode 0666, which the process's umask trims as for any
// new file; it takes the target's mode when it replaces a file. A target that is or links to
// a device or a named pipe is written straight into instead.
#pragma once

#include <cstdio>
#include <string>

namespace xmlconv {

class PendingFile {
public:
    explicit PendingFile(const char* target);
    ~PendingFile();  // removes the fresh file unless it was committed
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // The stream to write, or nullptr when no fresh file could be made.
    [[nodiscard]] std::FILE* file() const { return m_file; }
    // Closes the stream and renames the fresh file onto the target; false (and the fresh
    // file removed) when anything fails.
    [[nodiscard]] bool commit();

private:
    std::string m_target;
    std::string m_fresh;
    std::FILE* m_file = nullptr;
};

}  // namespace xmlconv
