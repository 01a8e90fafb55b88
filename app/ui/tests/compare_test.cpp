// View > Compare with Previous: a report opened from the browser whose predecessor the browser
// lists gets a line naming it at the top of its page and the command; the comparison marks
// exactly the item that changed.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/compare_dialog.h"
#include "ui/commands.h"
#include "ui/document_browser.h"
#include "ui/main_frame.h"
#include "ui/report_loader.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

constexpr int kWaitMs = 60'000;

QString fixture(const char* name) {
    return QDir(QStringLiteral(DOCUMENTS_TEST_DATA)).filePath(QString::fromLatin1(name));
}

TEST(Compare, OneChangedMeasurementIsMarkedOnBothSides) {
    CompareDialog dialog(fixture("report.dcm"), fixture("report_changed.dcm"), nullptr);
    EXPECT_EQ(dialog.markedOlder(), QStringList{QStringLiteral("1.1.1")});
    EXPECT_EQ(dialog.markedNewer(), QStringList{QStringLiteral("1.1.1")});
    EXPECT_TRUE(dialog.summary().startsWith(QStringLiteral("1 change"))) << dialog.summary().toStdString();

    CompareDialog same(fixture("report.dcm"), fixture("report.dcm"), nullptr);
    EXPECT_TRUE(same.markedOlder().isEmpty());
    EXPECT_TRUE(same.markedNewer().isEmpty());
    EXPECT_EQ(same.summary(), QStringLiteral("The two versions hold the same content."));
}

TEST(Compare, TheNewerVersionLinksToThePreviousOne) {
    if (!testing::stylesheetPresent()) {
        GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
    }
    const QString folder = testing::scratchDir() + QStringLiteral("/versions");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"report.dcm", "report_changed.dcm"}) {
        ASSERT_TRUE(QFile::copy(fixture(name), folder + QLatin1Char('/') + QLatin1String(name)));
    }
    CMainFrame frame;
    frame.show();
    QSignalSpy finished(frame.browser(), &DocumentBrowser::scanFinished);
    frame.openFolder(folder);
    ASSERT_TRUE(finished.wait(kWaitMs));

    // The older report names a version the folder does not hold: nothing to compare.
    ASSERT_EQ(testing::openAndWait(frame, folder + QStringLiteral("/report.dcm")),
              testing::Opened::Loaded);
    EXPECT_TRUE(frame.previousVersion().isEmpty());
    EXPECT_FALSE(frame.action(kCmdCompare)->isEnabled());

    ASSERT_EQ(testing::openAndWait(frame, folder + QStringLiteral("/report_changed.dcm")),
              testing::Opened::Loaded);
    EXPECT_EQ(frame.previousVersion(), folder + QStringLiteral("/report.dcm"));
    EXPECT_TRUE(frame.action(kCmdCompare)->isEnabled());
    QString line;
    for (int i = 0; i < 100 && line.isEmpty(); ++i) {
        line = testing::runScript(frame.view(),
                                  QStringLiteral("(document.getElementById('tarvex-versions') || {}).textContent || ''"));
        if (line.isEmpty()) {
            QTest::qWait(50);
        }
    }
    EXPECT_EQ(line, QStringLiteral("Earlier version: report.dcm (compare)"));
}

}  // namespace
}  // namespace tarvex::ui
