#include "ui/quiet_messages.h"

#include <cstring>

namespace tarvex::ui {

namespace {

QtMessageHandler g_next = nullptr;

void filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!isKnownNoise(type, context.category, message) && g_next != nullptr) {
        g_next(type, context, message);
    }
}

}  // namespace

bool isKnownNoise(QtMsgType type, const char* category, const QString& message) {
    if (type != QtInfoMsg && type != QtWarningMsg) {
        return false;
    }
    const QString text = message.trimmed();
    // The engine's report of its set-up (GL type, surface, command-line switches).
    if (type == QtInfoMsg && category != nullptr &&
        std::strcmp(category, "qt.webenginecontext") == 0) {
        return true;
    }
    // The sandbox is switched off on purpose when running as root.
    if (type == QtInfoMsg && text == QLatin1String("Sandboxing disabled by user.")) {
        return true;
    }
    if (type != QtWarningMsg) {
        return false;
    }
    // One message, too long for a line: written as two literals outside the list, where joining
    // them cannot be mistaken for a missing comma.
    static const char kContextFailed[] =
        "WebEngineContext used before QtWebEngineCore::initialize() or OpenGL context creation "
        "failed.";
    static const char* const kWarnings[] = {
        // No OpenGL off screen or on a virtual display: the engine draws in software.
        "No suitable graphics backend found",
        kContextFailed,
        // The offscreen and some X11 set-ups cannot pass size hints on; nothing depends on them.
        "This plugin does not support propagateSizeHints()",
    };
    for (const char* known : kWarnings) {
        if (text == QLatin1String(known)) {
            return true;
        }
    }
    // Qt makes a runtime folder of its own when none is set; nothing needs it to be shared.
    return text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "));
}

void quietKnownNoise() {
    g_next = qInstallMessageHandler(filter);
}

}  // namespace tarvex::ui
