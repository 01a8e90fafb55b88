// A DICOM file that ends early opens in the window: the report shows what was read, below the
// band that says it is incomplete, and no message box stops the user.
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include "render/xslt_render.h"
#include "ui/main_frame.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

TEST(IncompleteFile, ShowsWhatWasReadBelowTheBand) {
    if (!testing::stylesheetPresent()) {
        GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
    }
    QFile sample(testing::sourcePath(QStringLiteral("data/samples/sample-sr.dcm")));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray whole = sample.readAll();
    const QString cut = testing::scratchDir() + QStringLiteral("/cut-report.dcm");
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(whole.left(whole.size() - 5));
    file.close();

    CMainFrame frame;
    frame.show();
    static_cast<void>(testing::takeMessages());
    ASSERT_EQ(testing::openAndWait(frame, cut), testing::Opened::Loaded);
    EXPECT_TRUE(testing::takeMessages().empty());
    EXPECT_FALSE(frame.view()->showsErrorPage());
    const QString text = testing::pageText(frame.view());
    const QString band = QString::fromLatin1(render::kIncompleteBandText);
    EXPECT_TRUE(text.startsWith(band)) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("value of (0070,0023) at byte 4440 runs past the end")))
        << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Imaging Measurement Report")));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("cut-report.dcm - Tarvex"));
    if (const QString keep = qEnvironmentVariable("TARVEX_SCREENSHOT_DIR"); !keep.isEmpty()) {
        QTest::qWait(500);  // the browser paints a little after the load
        EXPECT_TRUE(frame.grab().save(QDir(keep).filePath(QStringLiteral("IncompleteFile.png"))));
    }
}

}  // namespace
}  // namespace tarvex::ui
