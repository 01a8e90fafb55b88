#include "ui_test_env.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "appcore/app_session.h"
#include "platform/message_sink.h"
#include "ui/main_frame.h"
#include "ui/report_loader.h"
#include "ui/web_engine_env.h"

#include <unistd.h>

namespace tarvex::ui::testing {

namespace {

constexpr int kWaitMs = 30'000;

class RecordingSink final : public platform::MessageSink {
public:
    void show(std::string_view text, platform::MessageIcon icon) override {
        messages.emplace_back(text);
        lastIcon = icon;
    }
    std::vector<std::string> messages;
    platform::MessageIcon lastIcon = platform::MessageIcon::None;
};

RecordingSink& sink() {
    static RecordingSink recorder;
    return recorder;
}

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

}  // namespace

QString scratchDir() {
    return scratch().path();
}
QString iniPath() {
    return scratch().filePath(QStringLiteral("tarvex.Ini"));
}
QString sourcePath(const QString& relative) {
    return QDir(QStringLiteral(TARVEX_SOURCE_DIR)).filePath(relative);
}
bool stylesheetPresent() {
    return QFile::exists(sourcePath(QStringLiteral("data/SRParser.xsl")));
}

platform::MessageIcon lastIcon() {
    return sink().lastIcon;
}

std::vector<std::string> takeMessages() {
    std::vector<std::string> taken;
    taken.swap(sink().messages);
    return taken;
}

bool loadAndWait(QWebEngineView* view, const std::function<void()>& trigger) {
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    trigger();
    if (loaded.isEmpty() && !loaded.wait(kWaitMs)) {
        return false;
    }
    return loaded.first().first().toBool();
}

Opened openAndWait(CMainFrame& frame, const QString& path) {
    QSignalSpy loaded(frame.loader(), &ReportLoader::loaded);
    QSignalSpy failed(frame.loader(), &ReportLoader::failed);
    frame.openDocument(path);
    QElapsedTimer clock;
    clock.start();
    while (loaded.isEmpty() && failed.isEmpty() && clock.elapsed() < kWaitMs) {
        QTest::qWait(10);
    }
    if (!failed.isEmpty()) {
        return Opened::Failed;
    }
    if (loaded.isEmpty()) {
        return Opened::TimedOut;
    }
    return loaded.first().at(1).toBool() ? Opened::Loaded : Opened::LoadFailed;
}

QString pageText(QWebEngineView* view) {
    QEventLoop loop;
    QString text;
    bool done = false;
    view->page()->toPlainText([&](const QString& result) {
        text = result;
        done = true;
        loop.quit();
    });
    if (!done) {
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return text;
}

QString runScript(QWebEngineView* view, const QString& script) {
    QEventLoop loop;
    QString text;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant& result) {
        text = result.toString();
        done = true;
        loop.quit();
    });
    if (!done) {
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return text;
}

}  // namespace tarvex::ui::testing

#if defined(__SANITIZE_ADDRESS__)
namespace {
constexpr char kAsanOptions[] = "new_delete_type_mismatch=0";
constexpr char kLsanOptions[] = "suppressions=" TARVEX_UI_LSAN_SUPPRESSIONS ":print_suppressions=0";
}  // namespace
// Read by the sanitizer runtime at start-up: only the browser engine's findings are relaxed.
extern "C" const char* __asan_default_options() {
    return kAsanOptions;
}
extern "C" const char* __lsan_default_options() {
    return kLsanOptions;
}
#endif

int main(int argc, char** argv) {
    using namespace tarvex::ui::testing;
    ::testing::InitGoogleTest(&argc, argv);

    // Settings (the recent-file list) go to a private folder, never the user's.
    const QString scratchPath = scratchDir();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratchPath + QStringLiteral("/config")));
#if defined(__SANITIZE_ADDRESS__)
    // The tarvex program the batch tests run gets the same relaxations.
    if (!qEnvironmentVariableIsSet("ASAN_OPTIONS")) {
        qputenv("ASAN_OPTIONS", kAsanOptions);
    }
    if (!qEnvironmentVariableIsSet("LSAN_OPTIONS")) {
        qputenv("LSAN_OPTIONS", kLsanOptions);
    }
#endif
    tarvex::ui::prepareWebEngineEnvironment(true);
    tarvex::ui::registerReportScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvex"));
    QApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));

    QFile ini(iniPath());
    if (!ini.open(QIODevice::WriteOnly)) {
        return 2;
    }
    ini.write(QStringLiteral("[General]\nDataBaseFileName=%1\nXMLFileName=%2\n")
                  .arg(sourcePath(QStringLiteral("data/dicom-dictionary.txt")),
                       sourcePath(QStringLiteral("data/SRParser.xsl")))
                  .toUtf8());
    ini.close();

    tarvex::platform::setMessageSink(&sink());
    tarvex::app::runStartupSteps({iniPath().toStdString()});
    const int result = RUN_ALL_TESTS();
    tarvex::app::runExitSteps();
    tarvex::platform::setMessageSink(nullptr);
    return result;
}
