/*
 * GUI tests of the main window, each building a real CMainFrame and driving it through
 * openAndWait, key sequences, actions and synthetic drag-and-drop events. FrameReportTest opens
 * reports through the window and checks title, Export state, recent list, stored settings and that
 * the view paints. ShownSampleTest puts the bundled sample on screen first and restores the
 * settings afterwards, and FailedOpenTest builds on it to show a failed open leaves that report in
 * place. BackgroundOpenTest installs a StepLatch as the loader's step observer to freeze the
 * worker at the Converting step, so tests can act while an open is in flight.
 */
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

#include "appcore/app_session.h"
#include "testsupport/shared_dir.h"
#include "ui/main_frame.h"
#include "ui/report_loader.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

using testing::loadAndWait;
using testing::Opened;
using testing::openAndWait;
using testing::pageText;

// True when every pixel has one colour (nothing painted yet).
bool isBlank(const QImage& image) {
    // Converting to RGB32 lets pixels of any source format be compared as QRgb values, each
    // against the top-left one. An image with no pixels counts as blank.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if (rgb.pixel(x, y) != rgb.pixel(0, 0)) {
                return false;
            }
        }
    }
    return true;
}

QString samplePath() {
    return testing::sourcePath(QStringLiteral("data/samples/sample-sr.dcm"));
}

// The path is returned even when the file could not be opened for writing.
QString writeScratch(const QString& name, const QByteArray& content) {
    const QString path = testing::scratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
    }
    return path;
}

struct ReportCase {
    const char* name;
    const char* path;  // below the repository, or below the shared folder when shared is set
    // When set, the path is resolved through TARVEX_REQUIRE_SHARED instead of sourcePath.
    bool shared;
    const char* title;  // text the rendered report shows
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(FrameReportTest, OpensReportThroughTheWindow) {
    const ReportCase& c = GetParam();
    if (!testing::stylesheetPresent()) {
        GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
    }
    QString path = testing::sourcePath(QString::fromLatin1(c.path));
    if (c.shared) {
        // Skipped without the shared folder; with it, a missing report fails.
        TARVEX_REQUIRE_SHARED(shared, c.path);
        path = QString::fromStdString(shared.string());
    }
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();

    CMainFrame frame;
    frame.show();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Untitled - Tarvex"));
    // Export as PDF starts disabled and must become enabled once a report has loaded.
    EXPECT_FALSE(frame.action(kCmdExportPdf)->isEnabled());

    ASSERT_EQ(openAndWait(frame, path), Opened::Loaded);
    // A successful open must have raised no message.
    EXPECT_TRUE(testing::takeMessages().empty());
    EXPECT_FALSE(frame.view()->showsErrorPage());
    EXPECT_TRUE(frame.action(kCmdExportPdf)->isEnabled());

    const QString text = pageText(frame.view());
    // Only the first 2000 characters of the page text go into the failure message.
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.title))) << text.left(2000).toStdString();
    const QString fileName = QFileInfo(path).fileName();
    EXPECT_EQ(frame.windowTitle(), fileName + QStringLiteral(" - Tarvex"));
    ASSERT_FALSE(frame.recentFiles().files().isEmpty());
    EXPECT_EQ(frame.recentFiles().files().first(), QFileInfo(path).absoluteFilePath());
    // The recent list must also reach persistent settings, as entry File1 under the organisation
    // and application names given here.
    QSettings stored(QStringLiteral("Local AppWizard-Generated Applications"),
                     QStringLiteral("Tarvex"));
    EXPECT_EQ(stored.value(QStringLiteral("Recent File List/File1")).toString(),
              QFileInfo(path).absoluteFilePath());

    // A picture of what the user sees, for the record. The browser paints its first frame a
    // little after the load: grab until the report shows (bounded).
    QImage shot;
    // Up to 50 grabs 100 ms apart, about five seconds. The whole window is grabbed for the picture
    // while only the view is tested for blankness, since the window's menus and toolbar are never
    // blank.
    for (int attempt = 0; attempt < 50; ++attempt) {
        shot = frame.grab().toImage();
        if (!isBlank(frame.view()->grab().toImage())) {
            break;
        }
        QTest::qWait(100);
    }
    ASSERT_FALSE(shot.isNull());
    EXPECT_FALSE(isBlank(frame.view()->grab().toImage())) << "the report was never painted";
    EXPECT_TRUE(shot.save(testing::scratchDir() + QStringLiteral("/window.png")));
    // When TARVEX_SCREENSHOT_DIR is set it receives a copy named after the case, e.g.
    // BundledSample.png.
    if (const QString keep = qEnvironmentVariable("TARVEX_SCREENSHOT_DIR"); !keep.isEmpty()) {
        EXPECT_TRUE(shot.save(QDir(keep).filePath(QString::fromLatin1(c.name) + ".png")));
    }
}

const ReportCase kReports[] = {
    {"BundledSample", "data/samples/sample-sr.dcm", false, "Imaging Measurement Report"},
    {"CorpusDoseReport", "corpus/sr/openrem__CT-RDSR-Siemens-Multi-1.dcm", true,
     "X-Ray Radiation Dose Report"},
};

INSTANTIATE_TEST_SUITE_P(Reports, FrameReportTest, ::testing::ValuesIn(kReports),
                         [](const ::testing::TestParamInfo<ReportCase>& param) {
                             return std::string(param.param.name);
                         });

// A report on screen, and the settings as the test program started with them.
class ShownSampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::stylesheetPresent()) {
            GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
        }
        m_settings = app::readSettings();
        frame.show();
        ASSERT_EQ(openAndWait(frame, samplePath()), Opened::Loaded);
        // Messages from the sample's own open are discarded, so each test starts with none
        // pending.
        static_cast<void>(testing::takeMessages());
        // Recorded after the sample's own open, so only later changes to the recent list show up
        // as differences.
        m_recentBefore = frame.recentFiles().files();
    }
    void TearDown() override {
        // If SetUp skipped before reading the settings, m_settings is default and its empty
        // stylesheet path keeps the stored settings from being overwritten with defaults.
        if (!m_settings.stylesheetPath.empty()) {
            app::applySettings(m_settings);
        }
        static_cast<void>(testing::takeMessages());
    }

    // The title, page and commands still show the sample.
    void expectSampleStillShown() {
        EXPECT_EQ(frame.windowTitle(), QStringLiteral("sample-sr.dcm - Tarvex"));
        EXPECT_EQ(frame.document().pathName(), samplePath().toStdString());
        // PD-1-Lung-00018 is text of the sample's page, so finding it shows the page was not
        // replaced.
        EXPECT_TRUE(pageText(frame.view()).contains(QStringLiteral("PD-1-Lung-00018")));
        EXPECT_TRUE(frame.action(kCmdExportPdf)->isEnabled());
        // The view must still count only the sample's navigation, so no other page replaced it.
        EXPECT_EQ(frame.view()->navigationCount(), 1);
        EXPECT_EQ(frame.recentFiles().files(), m_recentBefore);
    }

    CMainFrame frame;
    app::ReportSettings m_settings;
    QStringList m_recentBefore;
};

struct FailedOpenCase {
    const char* name;
    const char* content;        // the file opened
    bool badStylesheet;         // the stylesheet setting names a missing file
    const char* message;        // how the message starts
};

void PrintTo(const FailedOpenCase& c, std::ostream* os) {
    *os << c.name;
}

// Inherits the sample setup, so each case starts with the sample on screen and its settings saved.
class FailedOpenTest : public ShownSampleTest,
                       public ::testing::WithParamInterface<FailedOpenCase> {};

// A failed open leaves the window on the report it showed: title, page, Export and the
// recent list; its message names the file.
TEST_P(FailedOpenTest, LeavesTheShownReportWhole) {
    const FailedOpenCase& c = GetParam();
    QByteArray content(c.content);
    // The stylesheet case writes a valid report, so only the setting can make the open fail.
    if (c.badStylesheet) {
        QFile sample(samplePath());
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        content = sample.readAll();  // a good report: only the setting is wrong
        // The dictionary path is kept and the stylesheet points at a file that does not exist;
        // TearDown puts the saved settings back.
        app::applySettings({m_settings.dictionaryPath,
                            (testing::scratchDir() + QStringLiteral("/gone.xsl")).toStdString()});
    }
    const QString other = writeScratch(QStringLiteral("other-patient.dcm"), content);

    // Exactly one warning message must have been raised for the failed open.
    EXPECT_EQ(openAndWait(frame, other), Opened::Failed);
    const std::vector<std::string> messages = testing::takeMessages();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(testing::lastIcon(), platform::MessageIcon::Warning);
    // rfind(prefix, 0) == 0 checks that the message starts with the expected text; the next check
    // requires the file path somewhere in it.
    EXPECT_EQ(messages[0].rfind(c.message, 0), 0U) << messages[0];
    EXPECT_NE(messages[0].find(other.toStdString()), std::string::npos) << messages[0];
    expectSampleStillShown();
}

// The stylesheet case gives empty content because its test body replaces it with the sample's
// bytes.
const FailedOpenCase kFailedOpens[] = {
    {"NotDicom", "plain text, not a DICOM file\n", false, "Read Dicom SR File error - "},
    {"StylesheetSettingMissing", "", true, "invalidate xsl file."},
};

INSTANTIATE_TEST_SUITE_P(Cases, FailedOpenTest, ::testing::ValuesIn(kFailedOpens),
                         [](const ::testing::TestParamInfo<FailedOpenCase>& param) {
                             return std::string(param.param.name);
                         });

// Ctrl+W (File > Close) and Ctrl+N (File > New) both leave an untitled, empty window.
TEST_F(ShownSampleTest, CloseAndNewClearTitleAndPage) {
    // Both shortcuts run in one test; the sample is reopened before the second key because the
    // first leaves the window empty.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_W),
                                   QKeySequence(Qt::CTRL | Qt::Key_N)}) {
        if (frame.document().pathName().empty()) {
            ASSERT_EQ(openAndWait(frame, samplePath()), Opened::Loaded);
        }
        // loadAndWait sends the key and waits for the view's resulting load, so the checks below
        // see the cleared page.
        ASSERT_TRUE(loadAndWait(frame.view(), [&] { QTest::keySequence(&frame, key); }))
            << key.toString().toStdString();
        EXPECT_EQ(frame.windowTitle(), QStringLiteral("Untitled - Tarvex"));
        EXPECT_TRUE(frame.document().pathName().empty());
        EXPECT_TRUE(pageText(frame.view()).trimmed().isEmpty());
        EXPECT_FALSE(frame.action(kCmdExportPdf)->isEnabled());
        EXPECT_FALSE(frame.action(kCmdPrint)->isEnabled());
    }
}

// Holds the loader's worker before a chosen step until the test lets it go on.
class StepLatch {
public:
    explicit StepLatch(app::OpenStep at) : m_at(at) {}
    // Called on the worker thread for each step. Only the first arrival at m_at blocks: it sets
    // m_held, wakes waitHeld and waits for release. m_passed lets later arrivals at the same step
    // run through, and a release before arrival makes the wait return at once.
    void operator()(app::OpenStep step) {
        std::unique_lock lock(m_mutex);
        if (step != m_at || m_passed) {
            return;
        }
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        m_passed = true;
    }
    // Waits (bounded) until the worker is held.
    bool waitHeld() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_held; });
    }
    // Calling it more than once has no further effect; TearDown always calls it so a worker still
    // held at the end is let go.
    void release() {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    app::OpenStep m_at;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // m_held is set once the worker blocks, m_released once the test lets it go and m_passed once
    // the worker has moved on; all three are read and written under m_mutex.
    bool m_held = false;
    bool m_released = false;
    bool m_passed = false;
};

class BackgroundOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::stylesheetPresent()) {
            GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
        }
        // A copy left from an earlier run is removed first, as QFile::copy does not overwrite an
        // existing file.
        QFile::remove(second);
        ASSERT_TRUE(QFile::copy(samplePath(), second));
        // The observer forwards every loader step to the latch, which holds only at Converting.
        frame.loader()->setStepObserver([this](app::OpenStep step) { latch(step); });
        frame.show();
    }
    void TearDown() override {
        // Release must come before waitUntilIdle: a worker still held would never finish and the
        // wait would not return.
        latch.release();
        frame.loader()->waitUntilIdle();
        static_cast<void>(testing::takeMessages());
    }

    const QString second = testing::scratchDir() + QStringLiteral("/second-report.dcm");
    StepLatch latch{app::OpenStep::Converting};
    // Declared after latch, so the frame, whose loader's observer calls latch, is destroyed before
    // the latch.
    CMainFrame frame;
};

// While the worker converts, the window goes on handling events and shows progress; a newer
// open supersedes the older one, whose page never reaches the view.
TEST_F(BackgroundOpenTest, NewerOpenWinsAndTheWindowStaysResponsive) {
    // The first open blocks in the worker at Converting; waitHeld confirms the worker got there
    // before the test goes on.
    frame.openDocument(samplePath());
    ASSERT_TRUE(latch.waitHeld());
    // The worker is held for as long as the test likes: events are handled meanwhile.
    bool handled = false;
    // A zero-delay timer fires only if the event loop runs, which shows the UI thread is not
    // waiting on the conversion.
    QTimer::singleShot(0, &frame, [&handled] { handled = true; });
    EXPECT_TRUE(QTest::qWaitFor([&handled] { return handled; }, 30'000))
        << "the UI thread waited for the conversion";
    // The progress widget is looked up by its object name.
    auto* progress = frame.findChild<QWidget*>(QStringLiteral("openProgress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(frame.statusBar()->currentMessage().contains(QStringLiteral("sample-sr.dcm")))
        << frame.statusBar()->currentMessage().toStdString();

    // The spies are created before the second open, so all of its signals are recorded.
    QSignalSpy handed(frame.loader(), &ReportLoader::pageHandedOver);
    QSignalSpy loaded(frame.loader(), &ReportLoader::loaded);
    frame.openDocument(second);
    // Releasing after the second open lets the superseded conversion finish; exactly one page, the
    // second file's, may be handed over.
    latch.release();
    ASSERT_TRUE(loaded.wait(30'000));
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.first().first().toString(), second);
    // A single navigation shows the superseded page never reached the view.
    EXPECT_EQ(frame.view()->navigationCount(), 1);
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("second-report.dcm - Tarvex"));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));
    EXPECT_TRUE(testing::takeMessages().empty());
}

TEST_F(BackgroundOpenTest, CloseDuringTheOpenDropsIt) {
    frame.openDocument(samplePath());
    ASSERT_TRUE(latch.waitHeld());
    QSignalSpy handed(frame.loader(), &ReportLoader::pageHandedOver);
    // Close is triggered while the worker is still held, so the open is dropped before its page
    // exists.
    frame.action(kCmdClose)->trigger();
    latch.release();
    frame.loader()->waitUntilIdle();
    // waitUntilIdle waits only for the worker; the fixed wait lets queued events it posted reach
    // the UI thread.
    QTest::qWait(300);  // anything the worker posted has been handled
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Untitled - Tarvex"));
    EXPECT_FALSE(frame.loader()->isBusy());
}

TEST(FrameTest, MenusToolbarAndStatusBarCarryTheCommands) {
    CMainFrame frame;
    struct Expected {
        Command command;
        const char* text;
        QKeySequence key;
        const char* prompt;
    };
    // Each command's menu text with '&' before its mnemonic, its shortcut and its status-bar
    // prompt; an empty QKeySequence means no shortcut.
    const Expected expected[] = {
        {kCmdOpen, "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O), "Open an existing document"},
        {kCmdClose, "&Close", QKeySequence(Qt::CTRL | Qt::Key_W), "Close the active document"},
        {kCmdPrint, "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P), "Print the active document"},
        {kCmdPrintSetup, "P&rint Setup...", QKeySequence(),
         "Change the printer and printing options"},
        {kCmdExportPdf, "&Export as PDF...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
         "Save the active document as a PDF file"},
        {kCmdCopy, "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C),
         "Copy the selection and put it on the Clipboard"},
        {kCmdExit, "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q),
         "Quit the application; prompts to save documents"},
        {kCmdFindNext, "Find &Next", QKeySequence(Qt::Key_F3),
         "Find the next match in the report"},
        {kCmdFindPrevious, "Find Pre&vious", QKeySequence(Qt::SHIFT | Qt::Key_F3),
         "Find the previous match in the report"},
        {kCmdToggleToolBar, "&Toolbar", QKeySequence(), "Show or hide the toolbar"},
        {kCmdNew, "&New", QKeySequence(Qt::CTRL | Qt::Key_N), "Create a new document"},
        {kCmdSetting, "&Setting...", QKeySequence(),
         "Choose the tag dictionary and the report stylesheet"},
    };
    // ASSERT_NE ends the test at the first missing action, so no later line dereferences a null
    // action.
    for (const Expected& e : expected) {
        QAction* action = frame.action(e.command);
        ASSERT_NE(action, nullptr) << e.text;
        EXPECT_EQ(action->text(), QString::fromLatin1(e.text));
        EXPECT_EQ(action->shortcut(), e.key) << e.text;
        EXPECT_EQ(action->statusTip(), QString::fromLatin1(e.prompt));
    }
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));

    // Toolbar: Open, separator, Copy, separator, Print, About (0 marks a separator).
    auto* bar = frame.findChild<QToolBar*>(QStringLiteral("standardToolBar"));
    ASSERT_NE(bar, nullptr);
    QList<int> order;
    for (QAction* item : bar->actions()) {
        // Separators are recorded as 0 and other items by the command id stored in their data, so
        // the order compares directly against command constants.
        order.append(item->isSeparator() ? 0 : item->data().toInt());
    }
    EXPECT_EQ(order, (QList<int>{kCmdOpen, 0, kCmdCopy, 0, kCmdPrint, kCmdAbout}));
}

// Every menu and every entry in it can be reached with Alt and one letter, and no two entries
// of one menu share their letter.
TEST(FrameTest, EveryMenuEntryHasItsOwnMnemonic) {
    CMainFrame frame;
    // Returns the lower-cased character after the first '&', or a null QChar when there is none or
    // '&' ends the text; e.g. "E&xit" gives 'x'.
    auto mnemonicOf = [](const QString& text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    QString menuLetters;
    // Menu titles are checked against each other; each menu's entries are then checked against
    // only that menu's other entries.
    for (QAction* menuAction : frame.menuBar()->actions()) {
        const QChar letter = mnemonicOf(menuAction->text());
        ASSERT_FALSE(letter.isNull()) << menuAction->text().toStdString();
        EXPECT_FALSE(menuLetters.contains(letter)) << menuAction->text().toStdString();
        menuLetters.append(letter);

        QString letters;
        for (QAction* entry : menuAction->menu()->actions()) {
            // Separators, hidden entries and the Recent File entry are left out of the check.
            if (entry->isSeparator() || !entry->isVisible() || entry->text() == "Recent File") {
                continue;
            }
            const QChar mine = mnemonicOf(entry->text());
            EXPECT_FALSE(mine.isNull()) << "no mnemonic: " << entry->text().toStdString();
            EXPECT_FALSE(letters.contains(mine))
                << "shared mnemonic: " << entry->text().toStdString();
            letters.append(mine);
        }
    }
}

TEST(FrameTest, DroppedFileIsOpened) {
    if (!testing::stylesheetPresent()) {
        GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
    }
    CMainFrame frame;
    frame.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(samplePath())});
    // As a drag from a file manager arrives: the frame must accept the entry to get the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The spy on loaded is set before the drop, since the drop starts the open.
    QSignalSpy loaded(frame.loader(), &ReportLoader::loaded);
    QCoreApplication::sendEvent(&frame, &drop);
    ASSERT_TRUE(loaded.wait(30'000));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("sample-sr.dcm - Tarvex"));
    EXPECT_EQ(frame.view()->navigationCount(), 1);
}

}  // namespace
}  // namespace tarvex::ui
