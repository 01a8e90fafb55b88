// Shows the messages of the modules below the window as modal message boxes with an OK button.
#pragma once

#include "platform/message_sink.h"

namespace tarvex::ui {

class MessageBoxSink final : public platform::MessageSink {
public:
    void show(std::string_view text, platform::MessageIcon icon) override;
};

}  // namespace tarvex::ui
