#include "stderr_capture.h"

#include <array>
#include <cstdio>

#include <sys/mman.h>
#include <unistd.h>

namespace tarvex::dictdb {

namespace {
constexpr std::size_t kMaxCapturedText = 4096;
}

StderrCapture::StderrCapture() {
    std::fflush(stderr);
    captureFd_ = ::memfd_create("tarvex-stderr", MFD_CLOEXEC);
    if (captureFd_ < 0) {
        return;
    }
    savedFd_ = ::dup(STDERR_FILENO);
    if (savedFd_ < 0 || ::dup2(captureFd_, STDERR_FILENO) < 0) {
        if (savedFd_ >= 0) {
            ::close(savedFd_);
            savedFd_ = -1;
        }
        ::close(captureFd_);
        captureFd_ = -1;
    }
}

StderrCapture::~StderrCapture() {
    std::fflush(stderr);
    if (savedFd_ >= 0) {
        ::dup2(savedFd_, STDERR_FILENO);
        ::close(savedFd_);
    }
    if (captureFd_ >= 0) {
        ::close(captureFd_);
    }
}

std::string StderrCapture::Take() {
    std::fflush(stderr);
    std::string text;
    if (captureFd_ < 0) {
        return text;
    }
    std::array<char, 1024> buffer{};
    for (;;) {
        const ssize_t count = ::pread(captureFd_, buffer.data(), buffer.size(), readOffset_);
        if (count <= 0) {
            break;
        }
        readOffset_ += count;
        if (text.size() < kMaxCapturedText) {
            text.append(buffer.data(), static_cast<std::size_t>(count));
        }
    }
    if (text.size() > kMaxCapturedText) {
        text.resize(kMaxCapturedText);
    }
    return text;
}

}  // namespace tarvex::dictdb
