// tarvex: the desktop viewer. See ui/command_line.h for its arguments.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QEventLoop>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTimer>

#include "appcore/app_session.h"
#include "documents/document_summary.h"
#include "platform/file_system.h"
#include "platform/message_sink.h"
#include "ui/command_line.h"
#include "ui/document_browser.h"
#include "ui/main_frame.h"
#include "ui/message_box_sink.h"
#include "ui/quiet_messages.h"
#include "ui/report_loader.h"
#include "ui/report_paper.h"
#include "ui/tarvex_view.h"
#include "ui/termination.h"
#include "ui/web_engine_env.h"

namespace {

using tarvex::ui::CMainFrame;
using tarvex::ui::CommandLine;
using tarvex::ui::CTarvexView;
using tarvex::ui::ReportLoader;

constexpr int kPageTimeoutMs = 120'000;
// Laying out a report of hundreds of pages takes minutes on a busy machine.
constexpr int kPaperTimeoutMs = 30 * 60'000;

void complain(const QString& text) {
    std::fprintf(stderr, "tarvex: %s\n", text.toLocal8Bit().constData());
}

// --pdf OUT DOC: when DOC is an encapsulated PDF document, its PDF goes to OUT unchanged; the
// exit status, or nullopt for a file that holds none (its report is rendered instead).
std::optional<int> writeEmbeddedPdf(const CommandLine& line) {
    const std::string path = line.file.toStdString();
    if (tarvex::documents::readDocumentSummary(path).kind != tarvex::documents::DocumentKind::Pdf) {
        return std::nullopt;
    }
    const tarvex::documents::EncapsulatedRead pdf = tarvex::documents::readEncapsulatedDocument(path);
    if (!pdf.problem.empty()) {
        complain(QCoreApplication::translate("tarvex", "%1: %2")
                     .arg(line.file, QString::fromStdString(pdf.problem)));
        return 1;
    }
    QSaveFile out(line.pdfPath);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(pdf.bytes.data()),
                  static_cast<qint64>(pdf.bytes.size())) != static_cast<qint64>(pdf.bytes.size()) ||
        !out.commit()) {
        complain(QCoreApplication::translate("tarvex", "%1: the PDF file could not be written (%2)")
                     .arg(line.pdfPath, out.errorString()));
        return 1;
    }
    return 0;
}

// Runs the event loop until done() is called or the time runs out; true when done in time.
// start(done, context) makes its connections with context, which ends them on return.
template <typename Start>
bool runUntilDone(Start start, int timeoutMs = kPageTimeoutMs) {
    QEventLoop loop;
    bool finished = false;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QObject context;
    start(
        [&] {
            finished = true;
            loop.quit();
        },
        &context);
    if (!finished) {
        timeout.start(timeoutMs);
        loop.exec();
    }
    return finished;
}

// Opens the file and runs the event loop until its page has loaded (true) or the open failed
// or ran out of time (false). A failure has shown its message.
bool openAndWait(CMainFrame& frame, const QString& path) {
    bool loaded = false;
    const bool inTime = runUntilDone([&](auto done, const QObject* context) {
        QObject::connect(frame.loader(), &ReportLoader::loaded, context,
                         [&loaded, done](const QString&, bool ok) {
                             loaded = ok;
                             done();
                         });
        QObject::connect(frame.loader(), &ReportLoader::failed, context, [done] { done(); });
        frame.openDocument(path);
    });
    return inTime && loaded;
}

// --pdf and --print: open the file in a window nobody sees, wait for the page, write it out.
int runBatch(CMainFrame& frame, const CommandLine& line) {
    CTarvexView* view = frame.view();
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();

    if (!openAndWait(frame, line.file) || view->showsErrorPage()) {
        complain(QCoreApplication::translate("tarvex", "%1: the report could not be shown")
                     .arg(line.file));
        return 1;
    }

    tarvex::ui::ReportPaper* paper = frame.paper();
    if (line.mode == CommandLine::Mode::Pdf) {
        QString error;
        const bool pdfInTime = runUntilDone([&](auto done, const QObject* context) {
            QObject::connect(paper, &tarvex::ui::ReportPaper::pdfSaved, context,
                             [&error, done](const QString&, bool ok, const QString& why) {
                                 error = ok ? QString() : why;
                                 done();
                             });
            if (!paper->exportPdf(line.pdfPath)) {
                error = QStringLiteral("nothing to export");
                done();
            }
        }, kPaperTimeoutMs);
        if (!pdfInTime || !error.isEmpty()) {
            complain(QCoreApplication::translate("tarvex", "%1: the PDF file could not be written")
                         .arg(line.pdfPath) +
                     (error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error)));
            return 1;
        }
        return 0;
    }

    tarvex::ui::PrintTarget target;
    target.printerName = QPrinterInfo::defaultPrinterName();
    if (target.printerName.isEmpty()) {
        complain(QCoreApplication::translate("tarvex", "no default printer"));
        return 1;
    }
    QString error;
    const bool printInTime = runUntilDone([&](auto done, const QObject* context) {
        QObject::connect(paper, &tarvex::ui::ReportPaper::printed, context,
                         [&error, done](bool ok, const QString& why) {
                             error = ok ? QString() : why;
                             done();
                         });
        if (!paper->print(target, paper->paperLayout())) {
            error = QStringLiteral("nothing to print");
            done();
        }
    }, kPaperTimeoutMs);
    if (!printInTime || !error.isEmpty()) {
        complain(QCoreApplication::translate("tarvex", "%1: printing failed").arg(line.file) +
                 (error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error)));
        return 1;
    }
    return 0;
}

int runWindow(CMainFrame& frame, const CommandLine& line) {
    frame.show();
    if (!line.file.isEmpty()) {
        // A file named on the command line that does not open ends the program after its
        // message (the frame, connected first, shows it).
        QObject::connect(frame.loader(), &ReportLoader::failed, &frame,
                         [] { QCoreApplication::exit(1); });
        QObject::connect(frame.loader(), &ReportLoader::pageHandedOver, &frame, [&frame] {
            QObject::disconnect(frame.loader(), &ReportLoader::failed, &frame, nullptr);
        });
        frame.openDocument(line.file);
    }
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    const CommandLine line = tarvex::ui::parseCommandLine(args);
    switch (line.mode) {
        case CommandLine::Mode::Help:
            std::fputs(tarvex::ui::commandLineHelp().toLocal8Bit().constData(), stdout);
            return 0;
        case CommandLine::Mode::Version:
            std::puts("Tarvex Version 1.0");
            return 0;
        case CommandLine::Mode::Error:
            complain(line.error);
            std::fputs(tarvex::ui::commandLineHelp().toLocal8Bit().constData(), stderr);
            return 2;
        case CommandLine::Mode::Window:
        case CommandLine::Mode::Print:
        case CommandLine::Mode::Pdf:
            break;
    }

    const bool batch = line.mode != CommandLine::Mode::Window;
    if (!batch && !tarvex::ui::hasDisplay()) {
        complain(QCoreApplication::translate(
            "tarvex", "no display; use --pdf OUT FILE to save a report without one"));
        return 2;
    }
    tarvex::ui::quietKnownNoise();
    tarvex::ui::prepareWebEngineEnvironment(batch);
    tarvex::ui::registerReportScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvex"));
    QApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));

    // Without a window to own them, messages go to stderr instead of boxes nobody can close.
    tarvex::ui::MessageBoxSink boxes;
    if (!batch) {
        tarvex::platform::setMessageSink(&boxes);
    }
    const auto restoreSink = qScopeGuard([] { tarvex::platform::setMessageSink(nullptr); });

    tarvex::app::runStartupSteps({line.iniPath.toStdString()});
    const auto exitSteps = qScopeGuard([] { tarvex::app::runExitSteps(); });

    if (batch && tarvex::ui::isBrowsable(line.file)) {
        complain(QCoreApplication::translate("tarvex", "%1 is a folder or DICOMDIR; name one document")
                     .arg(line.file));
        return 1;
    }
    if (line.mode == CommandLine::Mode::Pdf) {
        // An encapsulated PDF document is written out as it is, byte for byte.
        if (const std::optional<int> written = writeEmbeddedPdf(line)) {
            return *written;
        }
    }

    CMainFrame frame(batch ? CMainFrame::Mode::Batch : CMainFrame::Mode::Window);
    tarvex::ui::handleTerminationSignals(&frame, [&frame, batch](int signal) {
        if (batch) {
            // Nothing of the user's to keep: end now, taking the temporary files along.
            tarvex::platform::removePrivateTempFolder();
            std::_Exit(128 + signal);
        }
        frame.close();  // saves the layout; the last window closed ends the event loop
    });
    frame.loader()->setPicturesWanted(line.images);
    return batch ? runBatch(frame, line) : runWindow(frame, line);
}
