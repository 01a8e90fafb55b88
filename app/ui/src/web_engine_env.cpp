#include "ui/web_engine_env.h"

#include <QByteArray>
#include <QWebEngineUrlScheme>

#include "report_scheme.h"
#include "reportimages/image_url.h"

#include <unistd.h>

namespace tarvex::ui {

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void prepareWebEngineEnvironment(bool headless) {
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (headless && !hasDisplay()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Without a display the engine finds no OpenGL and lists its whole set-up on stderr, which
    // would bury a batch run's own messages.
    if (headless && !qEnvironmentVariableIsSet("QT_LOGGING_RULES")) {
        qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
    }
}

void registerReportScheme() {
    QWebEngineUrlScheme scheme(kReportScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // The report's page loads its CSS through the same scheme; it gets no access to file: URLs.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
    // The report's pictures (image_scheme.h), served by the viewer only.
    QWebEngineUrlScheme pictures(reportimages::kImageScheme);
    pictures.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    pictures.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(pictures);
}

}  // namespace tarvex::ui
