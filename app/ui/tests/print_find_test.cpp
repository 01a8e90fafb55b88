// Find and copy on a shown report.
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include "ui/find_bar.h"
#include "ui/main_frame.h"
#include "ui/report_paper.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"

#include <sys/stat.h>

namespace tarvex::ui {
namespace {

constexpr int kWaitMs = 30'000;

class ShownReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::stylesheetPresent()) {
            GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
        }
        frame.show();
        const QString sample = testing::sourcePath(QStringLiteral("data/samples/sample-sr.dcm"));
        ASSERT_EQ(testing::openAndWait(frame, sample), testing::Opened::Loaded);
    }
    CMainFrame frame;
};

// The exported file gets the mode the user's umask gives new files (the engine would make it
// for its owner alone).
TEST_F(ShownReportTest, ExportedPdfFollowsTheUmask) {
    const QString exported = testing::scratchDir() + QStringLiteral("/exported-mode.pdf");
    QFile::remove(exported);
    QSignalSpy saved(frame.paper(), &ReportPaper::pdfSaved);
    const mode_t savedMask = ::umask(022);
    const bool started = frame.paper()->exportPdf(exported);
    ASSERT_TRUE(started);
    ASSERT_TRUE(saved.wait(120'000));
    ::umask(savedMask);
    ASSERT_TRUE(saved.first().at(1).toBool()) << saved.first().at(2).toString().toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(exported).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644U);
}

TEST_F(ShownReportTest, FindCountsMatchesAndCopyTakesTheSelectedText) {
    QAction* find = frame.action(kCmdFind);
    ASSERT_NE(find, nullptr);
    find->trigger();
    EXPECT_TRUE(frame.findBar()->isVisible());

    QSignalSpy searched(frame.findBar(), &FindBar::searched);
    frame.findBar()
        ->findChild<QLineEdit*>(QStringLiteral("findText"))
        ->setText(QStringLiteral("Imaging Measurement Report"));
    ASSERT_TRUE(searched.wait(kWaitMs));
    EXPECT_GE(searched.last().first().toInt(), 1);

    // Edit > Copy puts the selected report text on the clipboard; it is enabled only once
    // something is selected.
    frame.findBar()->close();
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(frame.action(kCmdCopy)->isEnabled());
    frame.view()->triggerPageAction(QWebEnginePage::SelectAll);
    for (int i = 0; i < 100 && !frame.action(kCmdCopy)->isEnabled(); ++i) {
        QTest::qWait(50);
    }
    ASSERT_TRUE(frame.action(kCmdCopy)->isEnabled());
    frame.action(kCmdCopy)->trigger();
    for (int i = 0; i < 100 && QGuiApplication::clipboard()->text().isEmpty(); ++i) {
        QTest::qWait(50);
    }
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("PD-1-Lung-00018"))) << copied.toStdString();
}

}  // namespace
}  // namespace tarvex::ui
