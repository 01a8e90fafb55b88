// The report's pictures in the window: thumbnails arrive after the page, drawn from the images
// beside the report; a picture that is not found gets a placeholder; a second report shows its
// own pictures, never the previous one's; a user's own stylesheet shows the page without them.
#include <filesystem>

#include <QTest>

#include <gtest/gtest.h>

#include "appcore/app_session.h"
#include "image_session.h"
#include "report_folder.h"
#include "ui/main_frame.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

namespace fs = std::filesystem;
using reportimages::testing::ReportFolder;

// "w x h" of each picture on the page, in page order ("0 x 0" for one not loaded).
QStringList pictureSizes(CTarvexView* view) {
    const QString sizes = testing::runScript(
        view, QStringLiteral("Array.from(document.querySelectorAll('img.picture'))"
                             ".map(i => i.complete ? i.naturalWidth + ' x ' + i.naturalHeight"
                             " : 'loading').join(';')"));
    return sizes.isEmpty() ? QStringList() : sizes.split(QLatin1Char(';'));
}

class WindowPictures : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::stylesheetPresent()) {
            GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
        }
        if (!reportimages::testing::haveCorpus()) {
            GTEST_SKIP() << "no shared corpus at " << reportimages::testing::corpusImages();
        }
    }
};

TEST_F(WindowPictures, ThumbnailsOfFoundImagesAndPlaceholdersOfMissingOnes) {
    const ReportFolder study("missing.dcm");
    CMainFrame frame;
    frame.show();
    ASSERT_EQ(testing::openAndWait(frame, QString::fromStdString(study.reportPath)),
              testing::Opened::Loaded);
    // The page's load waits for its pictures: the CT's thumbnail is square (512 x 512 shown
    // 240 wide), the placeholder of the image that is nowhere is a box of text.
    const QStringList sizes = pictureSizes(frame.view());
    ASSERT_EQ(sizes.size(), 2) << sizes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(sizes[0], QStringLiteral("240 x 240"));
    EXPECT_TRUE(sizes[1].startsWith(QStringLiteral("240 x "))) << sizes[1].toStdString();
    EXPECT_NE(sizes[1], QStringLiteral("240 x 240"));
    ASSERT_TRUE(frame.view()->imageSession());
    const auto pictures = frame.view()->imageSession()->pictures();
    ASSERT_TRUE(pictures);
    EXPECT_FALSE(pictures->picture("tarvex-image:item/1.1.2").shown);

    // The same report in a folder without the images: its own placeholders, not the
    // pictures the engine drew for the first report at the same addresses.
    tarvex::testing::ScratchDir bare;
    fs::copy_file(study.reportPath, bare / "missing.dcm");
    ASSERT_EQ(testing::openAndWait(frame, QString::fromStdString(bare.file("missing.dcm"))),
              testing::Opened::Loaded);
    const QStringList again = pictureSizes(frame.view());
    ASSERT_EQ(again.size(), 2);
    EXPECT_NE(again[0], QStringLiteral("240 x 240"));
}

// A report without picture items searches for nothing; a user's own stylesheet, which knows
// nothing of pictures, shows its page as before.
TEST_F(WindowPictures, NoPicturesWithoutItemsOrWithAStylesheetThatAsksForNone) {
    CMainFrame frame;
    frame.show();
    const QString dose = QString::fromStdString(
        (fs::path(TARVEX_SHARED_DIR) / "corpus" / "sr" / "openrem__CT-RDSR-GEPixelMed.dcm").string());
    ASSERT_TRUE(fs::exists(dose.toStdString()));
    ASSERT_EQ(testing::openAndWait(frame, dose), testing::Opened::Loaded);
    EXPECT_TRUE(pictureSizes(frame.view()).isEmpty());
    EXPECT_FALSE(frame.view()->imageSession());

    const app::ReportSettings before = app::readSettings();
    tarvex::testing::ScratchDir own;
    tarvex::testing::put(own / "own.xsl",
                         "<xsl:stylesheet version=\"1.0\" "
                         "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:template match=\"/\"><html><body><p>Own layout: "
                         "<xsl:value-of select=\"count(//Item)\"/> items</p></body></html>"
                         "</xsl:template></xsl:stylesheet>");
    app::applySettings({before.dictionaryPath, own.file("own.xsl")});
    const ReportFolder study("graphics.dcm");
    const testing::Opened opened =
        testing::openAndWait(frame, QString::fromStdString(study.reportPath));
    app::applySettings(before);
    ASSERT_EQ(opened, testing::Opened::Loaded);
    EXPECT_TRUE(testing::pageText(frame.view()).startsWith(QStringLiteral("Own layout: ")));
    EXPECT_TRUE(pictureSizes(frame.view()).isEmpty());
}

}  // namespace
}  // namespace tarvex::ui
