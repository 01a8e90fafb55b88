// Collects libxml2 and libxslt messages raised on the calling thread into one string.
//
// libxml2 keeps its error handlers per thread, so they are swapped in for the lifetime of an
// ErrorCapture and restored afterwards. libxslt's generic error channel is a process-wide variable:
// it is set once to a forwarder that appends to the capture active on the calling thread (or writes
// to stderr, as libxslt would, when the thread has none).
#pragma once

#include <string>

#include <libxml/xmlerror.h>

namespace tarvex::render::detail {

class ErrorCapture {
public:
    explicit ErrorCapture(std::string& sink);
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    // printf-style handler for libxslt's per-context transform error function.
    static void transformError(void* sink, const char* format, ...);

private:
    std::string* previousSink_;
    xmlGenericErrorFunc previousGeneric_;
    void* previousGenericContext_;
    xmlStructuredErrorFunc previousStructured_;
    void* previousStructuredContext_;
};

}  // namespace tarvex::render::detail
