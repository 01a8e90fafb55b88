#include "stderr_capture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

namespace tarvex::dictdb {

namespace {

constexpr std::size_t kMaxCapturedText = 4096;

// The stream that stands in for stderr. It is made once and never closed: another thread
// may still hold the pointer after the capture put the real stream back.
struct Redirect {
    std::mutex oneCapture;  // held for the life of a capture
    std::mutex state;       // guards the fields below
    bool active = false;
    std::thread::id owner;
    std::string text;
    std::FILE* stream = nullptr;
    std::FILE* saved = nullptr;
};

Redirect& redirect() {
    static Redirect shared;
    return shared;
}

void passOn(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

ssize_t writeToRedirect(void* /*cookie*/, const char* data, size_t size) {
    Redirect& shared = redirect();
    {
        const std::lock_guard lock(shared.state);
        if (shared.active && shared.owner == std::this_thread::get_id()) {
            const std::size_t room = kMaxCapturedText - std::min(kMaxCapturedText, shared.text.size());
            shared.text.append(data, std::min(room, size));
            return static_cast<ssize_t>(size);
        }
    }
    passOn(data, size);
    return static_cast<ssize_t>(size);
}

std::FILE* makeRedirectStream() {
    cookie_io_functions_t functions{};
    functions.write = writeToRedirect;
    std::FILE* stream = ::fopencookie(nullptr, "w", functions);
    if (stream != nullptr) {
        // Unbuffered: each write reaches writeToRedirect on the thread that made it.
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    return stream;
}

}  // namespace

StderrCapture::StderrCapture() {
    Redirect& shared = redirect();
    shared.oneCapture.lock();
    const std::lock_guard lock(shared.state);
    if (shared.stream == nullptr) {
        shared.stream = makeRedirectStream();
    }
    if (shared.stream == nullptr) {
        return;  // nothing captured; mdbtools' words then reach the terminal
    }
    std::fflush(stderr);
    shared.active = true;
    shared.owner = std::this_thread::get_id();
    shared.text.clear();
    shared.saved = stderr;
    stderr = shared.stream;
}

StderrCapture::~StderrCapture() {
    Redirect& shared = redirect();
    {
        const std::lock_guard lock(shared.state);
        if (shared.active) {
            stderr = shared.saved;
            shared.active = false;
            shared.text.clear();
        }
    }
    shared.oneCapture.unlock();
}

std::string StderrCapture::Take() {
    Redirect& shared = redirect();
    const std::lock_guard lock(shared.state);
    std::string taken;
    taken.swap(shared.text);
    return taken;
}

}  // namespace tarvex::dictdb
