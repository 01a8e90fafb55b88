#include <ostream>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

#include "testsupport/shared_dir.h"
#include "ui/main_frame.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

using testing::loadAndWait;
using testing::pageText;

// True when every pixel has one colour (nothing painted yet).
bool isBlank(const QImage& image) {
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

struct ReportCase {
    const char* name;
    const char* path;  // below the repository, or below the shared folder when shared is set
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

    bool opened = false;
    ASSERT_TRUE(loadAndWait(frame.view(), [&] { opened = frame.openDocument(path); }));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(testing::takeMessages().empty());
    EXPECT_FALSE(frame.view()->showsErrorPage());

    const QString text = pageText(frame.view());
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.title))) << text.left(2000).toStdString();
    const QString fileName = QFileInfo(path).fileName();
    EXPECT_EQ(frame.windowTitle(), fileName + QStringLiteral(" - Tarvex"));
    ASSERT_FALSE(frame.recentFiles().files().isEmpty());
    EXPECT_EQ(frame.recentFiles().files().first(), QFileInfo(path).absoluteFilePath());
    QSettings stored(QStringLiteral("Local AppWizard-Generated Applications"),
                     QStringLiteral("Tarvex"));
    EXPECT_EQ(stored.value(QStringLiteral("Recent File List/File1")).toString(),
              QFileInfo(path).absoluteFilePath());

    // A picture of what the user sees, for the record. The browser paints its first frame a
    // little after the load: grab until the report shows (bounded).
    QImage shot;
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
    if (const QString keep = qEnvironmentVariable("TARVEX_SCREENSHOT_DIR"); !keep.isEmpty()) {
        EXPECT_TRUE(shot.save(QDir(keep).filePath(QString::fromLatin1(c.name) + ".png")));
    }

    // New keeps the page and makes the document untitled.
    frame.newDocument();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Untitled - Tarvex"));
    EXPECT_TRUE(pageText(frame.view()).contains(QString::fromLatin1(c.title)));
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

TEST(FrameTest, FailedOpenKeepsThePreviousDocumentAndList) {
    const QString notDicom = testing::scratchDir() + QStringLiteral("/not-dicom.dcm");
    QFile file(notDicom);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is plain text, not a DICOM file\n");
    file.close();

    CMainFrame frame;
    const QStringList before = frame.recentFiles().files();
    static_cast<void>(testing::takeMessages());
    EXPECT_FALSE(frame.openDocument(notDicom));
    const std::vector<std::string> messages = testing::takeMessages();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages.front().rfind("Read Dicom SR File error - ", 0), 0U) << messages.front();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Untitled - Tarvex"));
    EXPECT_EQ(frame.recentFiles().files(), before);
    EXPECT_EQ(frame.view()->navigationCount(), 0);
}

TEST(FrameTest, MenusToolbarAndStatusBarCarryTheCommands) {
    CMainFrame frame;
    struct Expected {
        Command command;
        const char* text;
        QKeySequence key;
        const char* prompt;
    };
    const Expected expected[] = {
        {kCmdOpen, "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O), "Open an existing document"},
        {kCmdPrint, "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P), "Print the active document"},
        {kCmdPrintSetup, "P&rint Setup...", QKeySequence(),
         "Change the printer and printing options"},
        {kCmdCopy, "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C),
         "Copy the selection and put it on the Clipboard"},
        {kCmdExit, "E&xit", QKeySequence(), "Quit the application; prompts to save documents"},
        {kCmdToggleToolBar, "&Toolbar", QKeySequence(), "Show or hide the toolbar"},
        {kCmdNew, "&New", QKeySequence(Qt::CTRL | Qt::Key_N), "Create a new document"},
        {kCmdSetting, "Setting", QKeySequence(), ""},
    };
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
        order.append(item->isSeparator() ? 0 : item->data().toInt());
    }
    EXPECT_EQ(order, (QList<int>{kCmdOpen, 0, kCmdCopy, 0, kCmdPrint, kCmdAbout}));
}

TEST(FrameTest, DroppedFileIsOpenedByTheDocument) {
    if (!testing::stylesheetPresent()) {
        GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
    }
    CMainFrame frame;
    frame.show();
    const QString sample = testing::sourcePath(QStringLiteral("data/samples/sample-sr.dcm"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(sample)});
    // As a drag from a file manager arrives: the frame must accept the entry to get the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(loadAndWait(frame.view(), [&] { QCoreApplication::sendEvent(&frame, &drop); }));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("sample-sr.dcm - Tarvex"));
    EXPECT_EQ(frame.view()->navigationCount(), 1);
}

}  // namespace
}  // namespace tarvex::ui
