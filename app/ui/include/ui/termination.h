// SIGTERM, SIGINT and SIGHUP (a session logging out, Ctrl+C in the terminal) end the viewer
// the orderly way: the handler only wakes the event loop, which then runs onSignal, so the
// window can save its layout and the private temporary folder goes with the normal exit.
#pragma once

#include <functional>

class QObject;

namespace tarvex::ui {

// Call once, after QApplication exists; context owns the connection.
void handleTerminationSignals(QObject* context, std::function<void(int signal)> onSignal);

}  // namespace tarvex::ui
