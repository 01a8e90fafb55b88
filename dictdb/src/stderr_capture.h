// Catches what a library prints on the standard error stream while it works, so
// that its text can be shown in a message instead of ending up on the terminal.
// The stream is the process's, so the capture is meant for short stretches on the
// one thread that loads the dictionary; nothing printed elsewhere meanwhile is lost,
// it is just captured too.
#pragma once

#include <string>

namespace tarvex::dictdb {

class StderrCapture {
public:
    StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    ~StderrCapture();  // restores the stream

    // What was printed since the capture began or since the previous call.
    [[nodiscard]] std::string Take();

private:
    int captureFd_ = -1;
    int savedFd_ = -1;
    long readOffset_ = 0;
};

}  // namespace tarvex::dictdb
