// Find and copy on a shown report.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include "ui/find_bar.h"
#include "ui/main_frame.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"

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
        ASSERT_TRUE(
            testing::loadAndWait(frame.view(), [&] { ASSERT_TRUE(frame.openDocument(sample)); }));
    }
    CMainFrame frame;
};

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

    // Edit > Copy puts the selected report text on the clipboard.
    QGuiApplication::clipboard()->clear();
    frame.view()->triggerPageAction(QWebEnginePage::SelectAll);
    frame.action(kCmdCopy)->trigger();
    for (int i = 0; i < 100 && QGuiApplication::clipboard()->text().isEmpty(); ++i) {
        QTest::qWait(50);
    }
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("PD-1-Lung-00018"))) << copied.toStdString();
}

}  // namespace
}  // namespace tarvex::ui
