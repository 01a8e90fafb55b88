// Opening a report in the real window: the time from the open to the first screen with report
// content on it, to the end of the load, and the longest the window's event loop stood still
// meanwhile (how long a scroll or a key would have waited). Run under a display server
// (viewer_bench.sh uses xvfb-run); prints one line of figures.
//
//   first_paint FILE [INI] [--no-images]   (INI default: tarvex.Ini beside this program;
//                                           --no-images: the report without its pictures)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QWebEnginePage>

#include "appcore/app_session.h"
#include "ui/main_frame.h"
#include "ui/report_loader.h"
#include "ui/tarvex_view.h"
#include "ui/web_engine_env.h"

namespace {

constexpr int kTickMs = 10;        // the event loop's heartbeat while the report loads
constexpr int kProbeMs = 20;       // how often the page is asked whether it shows content
constexpr int kGiveUpMs = 600'000;

// Content on screen: some element of the report's body is laid out with a height inside the
// first screen.
constexpr char kShowsContent[] =
    "(function () {"
    "  const b = document.body;"
    "  if (!b) return false;"
    "  for (const e of b.children) {"
    "    const r = e.getBoundingClientRect();"
    "    if (r.height > 0 && r.top < window.innerHeight) return true;"
    "  }"
    "  return false;"
    "})()";

long peakResidentKiB() {
    long peak = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::sscanf(line, "VmHWM: %ld", &peak) == 1) {
                break;
            }
        }
        std::fclose(status);
    }
    return peak;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_paint FILE [INI] [--no-images]\n");
        return 2;
    }
    tarvex::ui::prepareWebEngineEnvironment(false);
    tarvex::ui::registerReportScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString ini = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                 : QCoreApplication::applicationDirPath() + "/tarvex.Ini";
    tarvex::app::runStartupSteps({ini.toStdString()});
    const auto exitSteps = qScopeGuard([] { tarvex::app::runExitSteps(); });

    tarvex::ui::CMainFrame frame;
    frame.resize(1200, 900);
    frame.show();
    tarvex::ui::CTarvexView* view = frame.view();
    if (argc > 3 && std::strcmp(argv[3], "--no-images") == 0) {
        frame.loader()->setPicturesWanted(false);
    }

    // Let the empty window settle before the clock starts.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();

    QElapsedTimer clock;
    qint64 openReturned = -1;
    qint64 firstScreen = -1;
    qint64 loadEnd = -1;
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    bool probing = false;
    QEventLoop loop;

    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (probing || firstScreen >= 0) {
            return;
        }
        probing = true;
        view->page()->runJavaScript(kShowsContent, [&](const QVariant& shows) {
            probing = false;
            if (firstScreen < 0 && shows.toBool()) {
                firstScreen = clock.elapsed();
                if (loadEnd >= 0) {
                    loop.quit();
                }
            }
        });
    });
    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool) {
        if (view->navigationCount() == 0) {
            return;
        }
        loadEnd = clock.elapsed();
        if (firstScreen >= 0) {
            loop.quit();
        }
    });
    QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);

    clock.start();
    heartbeat.start(kTickMs);
    probe.start(kProbeMs);
    bool failed = false;
    QObject::connect(frame.loader(), &tarvex::ui::ReportLoader::failed,
                     [&](const QString&, const QString& message) {
                         std::fprintf(stderr, "first_paint: %s did not open: %s\n",
                                      qPrintable(file), qPrintable(message));
                         failed = true;
                         loop.quit();
                     });
    // The open may run its work before returning; the stall it causes counts. An open that
    // fails says why through the loader and ends the wait.
    frame.openDocument(file);
    openReturned = clock.elapsed();
    longestStall = std::max(longestStall, openReturned - lastTick);
    lastTick = openReturned;
    loop.exec();
    heartbeat.stop();
    probe.stop();
    if (failed) {
        return 1;
    }
    if (firstScreen < 0) {
        std::fprintf(stderr, "first_paint: %s showed nothing in %d s\n", qPrintable(file),
                     kGiveUpMs / 1000);
        return 1;
    }
    if (loadEnd < 0) {
        std::printf("%s: open returned %.3f s, first screen %.3f s, load not ended in %d s, "
                    "longest stall %.3f s, window process peak RSS %.0f MiB\n",
                    qPrintable(QFileInfo(file).fileName()), openReturned / 1e3,
                    firstScreen / 1e3, kGiveUpMs / 1000, longestStall / 1e3,
                    peakResidentKiB() / 1024.0);
        return 1;
    }
    std::printf("%s: open returned %.3f s, first screen %.3f s, load end %.3f s, "
                "longest stall %.3f s, window process peak RSS %.0f MiB\n",
                qPrintable(QFileInfo(file).fileName()), openReturned / 1e3, firstScreen / 1e3,
                loadEnd / 1e3, longestStall / 1e3, peakResidentKiB() / 1024.0);
    return 0;
}
