// View > Compare with Previous: a report whose predecessor the browser lists, or (with no folder
// browsed) its own folder or an image folder of the settings holds, gets a line naming it at the
// top of its page and the command; the comparison marks exactly the item that changed.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "appcore/image_folders.h"
#include "ui/compare_dialog.h"
#include "ui/commands.h"
#include "ui/document_browser.h"
#include "ui/main_frame.h"
#include "ui/report_loader.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"
#include "version_lookup.h"

namespace tarvex::ui {
namespace {

constexpr int kWaitMs = 60'000;

QString fixture(const char* name) {
    return QDir(QStringLiteral(DOCUMENTS_TEST_DATA)).filePath(QString::fromLatin1(name));
}

// The page's line about the earlier version, once the page has it (or empty).
QString versionsLine(CTarvexView* view) {
    QString line;
    for (int i = 0; i < 100 && line.isEmpty(); ++i) {
        line = testing::runScript(view, QStringLiteral(
            "(document.getElementById('tarvex-versions') || {}).textContent || ''"));
        if (line.isEmpty()) {
            QTest::qWait(50);
        }
    }
    return line;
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
    EXPECT_EQ(versionsLine(frame.view()), QStringLiteral("Earlier version: report.dcm (compare)"));
}

enum class Earlier { BesideTheReport, InAnImageFolder, Nowhere };

struct LookupCase {
    const char* name;
    Earlier where;
};

class VersionLookupTest : public ::testing::TestWithParam<LookupCase> {
protected:
    void SetUp() override { folders = app::readImageFolders(); }
    void TearDown() override { static_cast<void>(app::writeImageFolders(folders)); }
    std::vector<std::string> folders;
};

// With no folder browsed, the report's own folder and the image folders are searched in the
// background; the link comes when the earlier version is found, and not otherwise.
TEST_P(VersionLookupTest, FindsTheEarlierVersionWithoutABrowsedFolder) {
    if (!testing::stylesheetPresent()) {
        GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
    }
    const LookupCase& c = GetParam();
    const QString root = testing::scratchDir() + QStringLiteral("/lookup-") + QLatin1String(c.name);
    const QString reports = root + QStringLiteral("/reports");
    const QString images = root + QStringLiteral("/images");
    ASSERT_TRUE(QDir().mkpath(reports));
    ASSERT_TRUE(QDir().mkpath(images));
    const QString newer = reports + QStringLiteral("/report_changed.dcm");
    ASSERT_TRUE(QFile::copy(fixture("report_changed.dcm"), newer));
    QString older;
    if (c.where == Earlier::BesideTheReport) {
        older = reports + QStringLiteral("/report.dcm");
    } else if (c.where == Earlier::InAnImageFolder) {
        older = images + QStringLiteral("/report.dcm");
    }
    if (!older.isEmpty()) {
        ASSERT_TRUE(QFile::copy(fixture("report.dcm"), older));
    }
    ASSERT_EQ(app::writeImageFolders({images.toStdString()}), 1);

    CMainFrame frame;
    frame.show();
    auto* lookup = frame.findChild<VersionLookup*>();
    ASSERT_NE(lookup, nullptr);
    QSignalSpy answered(lookup, &VersionLookup::finished);
    ASSERT_EQ(testing::openAndWait(frame, newer), testing::Opened::Loaded);
    if (answered.isEmpty()) {
        ASSERT_TRUE(answered.wait(kWaitMs));
    }
    EXPECT_EQ(answered.last().at(0).toString(), newer);
    EXPECT_EQ(frame.previousVersion(), older);
    EXPECT_EQ(frame.action(kCmdCompare)->isEnabled(), !older.isEmpty());
    if (!older.isEmpty()) {
        EXPECT_EQ(versionsLine(frame.view()), QStringLiteral("Earlier version: report.dcm (compare)"));
    }
}

const LookupCase kLookups[] = {
    {"BesideTheReport", Earlier::BesideTheReport},
    {"InAnImageFolder", Earlier::InAnImageFolder},
    {"Nowhere", Earlier::Nowhere},
};

INSTANTIATE_TEST_SUITE_P(Where, VersionLookupTest, ::testing::ValuesIn(kLookups),
                         [](const ::testing::TestParamInfo<LookupCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace tarvex::ui
