#include "x_server.h"

#include <cstdlib>
#include <string>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvex::ui::testing {

namespace {
pid_t g_server = -1;
}

bool startXServer(std::string& why) {
    int ends[2];
    if (::pipe(ends) != 0) {
        why = "no pipe";
        return false;
    }
    const std::string fd = std::to_string(ends[1]);
    g_server = ::fork();
    if (g_server == 0) {
        ::close(ends[0]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                 "800x600x24", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[1]);
    std::string number;
    char c = 0;
    while (::read(ends[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(ends[0]);
    if (g_server < 0 || number.empty()) {
        why = "Xvfb (package xvfb) could not be started";
        stopXServer();
        return false;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

void stopXServer() {
    if (g_server > 0) {
        ::kill(g_server, SIGTERM);
        ::waitpid(g_server, nullptr, 0);
    }
    g_server = -1;
}

void setLock(void* display, bool caps, bool on) {
    auto* x = static_cast<Display*>(display);
    const unsigned mask = caps ? LockMask : XkbKeysymToModifiers(x, XK_Num_Lock);
    XkbLockModifiers(x, XkbUseCoreKbd, mask, on ? mask : 0);
    XSync(x, False);
}

}  // namespace tarvex::ui::testing
