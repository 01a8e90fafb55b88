// Catches what a library prints on the standard error stream while it works on this thread,
// so that its text can be shown in a message instead of ending up on the terminal.
//
// Only the C stream stderr is redirected, never descriptor 2, and only for the thread that
// made the capture: while one lives, stderr points at a stream of ours that keeps what the
// capturing thread writes and passes whatever any other thread writes straight on to
// descriptor 2, so nothing of theirs is lost or mixed into the message. Writes that go to
// descriptor 2 directly are never touched. (mdbtools writes through stderr only.)
// One capture at a time in the process; a second one waits for the first to end.
#pragma once

#include <string>

namespace tarvex::dictdb {

class StderrCapture {
public:
    StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    ~StderrCapture();  // restores the stream

    // What this thread printed since the capture began or since the previous call.
    [[nodiscard]] std::string Take();
};

}  // namespace tarvex::dictdb
