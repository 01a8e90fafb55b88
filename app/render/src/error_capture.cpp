#include "error_capture.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltutils.h>

namespace tarvex::render::detail {
namespace {

thread_local std::string* activeSink = nullptr;

void appendFormatted(std::string& sink, const char* format, va_list args) {
    char buffer[1024];
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (needed < 0) {
        return;
    }
    if (static_cast<std::size_t>(needed) < sizeof buffer) {
        sink.append(buffer, static_cast<std::size_t>(needed));
        return;
    }
    std::string large(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(large.data(), large.size(), format, args);
    large.pop_back();
    sink += large;
}

// The handlers below are called from the libraries' C code, which no exception may cross: a
// message that finds no memory to be kept is dropped (the failure is reported all the same).
void appendFormattedOrDrop(std::string& sink, const char* format, va_list args) noexcept {
    try {
        appendFormatted(sink, format, args);
    } catch (...) {
    }
}

// libxml2 and libxslt hand messages out in pieces; a line is complete at its line feed.
void genericToSink(void* context, const char* format, ...) {
    auto* sink = static_cast<std::string*>(context);
    va_list args;
    va_start(args, format);
    appendFormattedOrDrop(*sink, format, args);
    va_end(args);
}

void xsltGenericForwarder(void* /*context*/, const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (activeSink != nullptr) {
        appendFormattedOrDrop(*activeSink, format, args);
    } else {
        std::vfprintf(stderr, format, args);
    }
    va_end(args);
}

void appendError(std::string& sink, const xmlError& error) {
    if (error.file != nullptr) {
        sink += error.file;
        sink += ':';
        sink += std::to_string(error.line);
        sink += ": ";
    }
    sink += error.message != nullptr ? error.message : "unknown XML error\n";
    if (sink.empty() || sink.back() != '\n') {
        sink += '\n';
    }
}

void structuredToSink(void* context, xmlErrorPtr error) {
    if (error == nullptr) {
        return;
    }
    try {
        appendError(*static_cast<std::string*>(context), *error);
    } catch (...) {
    }
}

// The libraries' global set-up is not safe to race, and reading a thread's error handlers
// already touches it (a thread's first read sets up its own state from the globals): the
// first capture, on whichever thread, does it once for all before anything is read.
std::string* activeSinkAfterSetUp() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        xmlInitParser();
        xsltInit();
        xsltSetGenericErrorFunc(nullptr, xsltGenericForwarder);
    });
    return activeSink;
}

}  // namespace

ErrorCapture::ErrorCapture(std::string& sink)
    : previousSink_(activeSinkAfterSetUp()),
      previousGeneric_(xmlGenericError),
      previousGenericContext_(xmlGenericErrorContext),
      previousStructured_(xmlStructuredError),
      previousStructuredContext_(xmlStructuredErrorContext) {
    activeSink = &sink;
    xmlSetGenericErrorFunc(&sink, genericToSink);
    xmlSetStructuredErrorFunc(&sink, structuredToSink);
}

ErrorCapture::~ErrorCapture() {
    xmlSetStructuredErrorFunc(previousStructuredContext_, previousStructured_);
    xmlSetGenericErrorFunc(previousGenericContext_, previousGeneric_);
    activeSink = previousSink_;
}

void ErrorCapture::transformError(void* sink, const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendFormatted(*static_cast<std::string*>(sink), format, args);
    va_end(args);
}

}  // namespace tarvex::render::detail
