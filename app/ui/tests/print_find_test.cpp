// Printing, PDF export, find and copy on a shown report.
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPrinter>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include "ui/find_bar.h"
#include "ui/main_frame.h"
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

TEST_F(ShownReportTest, OneJobAtATimeThenPrintAndPdfBothFinish) {
    CTarvexView* view = frame.view();
    QPrinter printer(QPrinter::ScreenResolution);  // the print is a raster: keep it small
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = testing::scratchDir() + QStringLiteral("/printed.pdf");
    printer.setOutputFileName(printed);

    QSignalSpy printDone(view, &QWebEngineView::printFinished);
    ASSERT_TRUE(view->printOn(&printer));
    // A second job while the first runs is refused, print or PDF.
    EXPECT_FALSE(view->printOn(&printer));
    EXPECT_FALSE(
        view->saveAsPdf(testing::scratchDir() + QStringLiteral("/x.pdf"), frame.pdfLayout()));
    ASSERT_TRUE(printDone.wait(kWaitMs));
    EXPECT_TRUE(printDone.first().first().toBool());
    EXPECT_GT(QFileInfo(printed).size(), 1000);

    // The exported file gets the mode the user's umask gives new files.
    const QString exported = testing::scratchDir() + QStringLiteral("/exported.pdf");
    QSignalSpy pdfDone(view, &CTarvexView::pdfSaved);
    const mode_t savedMask = ::umask(022);
    ASSERT_TRUE(view->saveAsPdf(exported, frame.pdfLayout()));
    ::umask(savedMask);
    ASSERT_TRUE(pdfDone.wait(kWaitMs));
    EXPECT_TRUE(pdfDone.first().at(1).toBool());
    EXPECT_GT(QFileInfo(exported).size(), 1000);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(exported).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644U);
    EXPECT_FALSE(view->jobRunning());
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
