/*
 * Keeps the current sink in an atomic pointer that starts at a static stderr sink. setMessageSink
 * swaps it in one step, falling back to that sink on nullptr, and showMessage forwards to
 * whichever sink is current.
 */
#include "platform/message_sink.h"

#include <atomic>
#include <cstdio>

namespace tarvex::platform {

namespace {
StderrMessageSink g_stderrSink;
std::atomic<MessageSink*> g_sink{&g_stderrSink};
}  // namespace

void StderrMessageSink::show(std::string_view text, MessageIcon /*icon*/) {
    // %.*s prints exactly text.size() bytes, because a string_view need not end in a null.
    std::fprintf(stderr, "tarvex: %.*s\n", static_cast<int>(text.size()), text.data());
}

MessageSink* setMessageSink(MessageSink* sink) {
    return g_sink.exchange(sink != nullptr ? sink : &g_stderrSink);
}

void showMessage(std::string_view text, MessageIcon icon) {
    g_sink.load()->show(text, icon);
}

}  // namespace tarvex::platform
