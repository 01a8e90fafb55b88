// Where user-facing messages go. The GUI installs a message-box sink at
// start-up, the command-line tool prints to stderr, tests install a recording
// sink. Modules below the GUI (dictionary, event log, INI store) report through
// here and never include Qt.
#pragma once

#include <string>
#include <string_view>

namespace tarvex::platform {

enum class MessageIcon { None, Information, Warning, Error };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows one modal message with an OK button; returns when it is dismissed.
    virtual void show(std::string_view text, MessageIcon icon) = 0;
};

// Writes "tarvex: <text>" lines to stderr; the sink in force until another is installed.
class StderrMessageSink final : public MessageSink {
public:
    void show(std::string_view text, MessageIcon icon) override;
};

// Installs a process-wide sink (not owned; nullptr restores the stderr sink) and
// returns the one it replaced.
MessageSink* setMessageSink(MessageSink* sink);

// Shows text through the installed sink.
void showMessage(std::string_view text, MessageIcon icon = MessageIcon::None);

}  // namespace tarvex::platform
