/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls made from the event loop through a pipe. The signal
 * handler only writes the signal number as one byte to the pipe, and a socket notifier on the read
 * end, owned by context, reads the bytes and calls onSignal once for each. If the pipe cannot be
 * made, no handler is installed.
 */
#include "ui/termination.h"

#include <csignal>

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace tarvex::ui {

namespace {

// Write end of the pipe; it is set before any handler is installed, so the handler never writes to
// -1.
int g_wakeWrite = -1;

void onSignalArrived(int signal) {
    // Signal numbers fit in one byte, so a single byte carries them.
    const unsigned char number = static_cast<unsigned char>(signal);
    (void)!::write(g_wakeWrite, &number, 1);  // async-signal-safe
}

}  // namespace

void handleTerminationSignals(QObject* context, std::function<void(int signal)> onSignal) {
    int ends[2];
    // Non-blocking, so a full pipe makes the handler's write fail instead of hanging, and the read
    // loop below ends once the pipe is empty; close-on-exec keeps both ends out of child
    // processes.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;  // the signals keep their default action
    }
    g_wakeWrite = ends[1];
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [readEnd = ends[0], handler = std::move(onSignal)] {
                         unsigned char number = 0;
                         // Drains every byte, so several signals that arrive before the notifier
                         // fires are each handled.
                         while (::read(readEnd, &number, 1) == 1) {
                             handler(number);
                         }
                     });
    struct sigaction action {};
    action.sa_handler = onSignalArrived;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls are restarted instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace tarvex::ui
