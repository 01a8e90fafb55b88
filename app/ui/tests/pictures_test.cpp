// The report's pictures in the window: thumbnails arrive after the page, drawn from the images
// beside the report; a picture that is not found gets a placeholder; a second report shows its
// own pictures, never the previous one's; a user's own stylesheet shows the page without them.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QMouseEvent>
#include <QStatusBar>
#include <QWheelEvent>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <gtest/gtest.h>

#include "appcore/app_session.h"
#include "image_canvas.h"
#include "image_session.h"
#include "pane_image.h"
#include "reportimages/annotate.h"
#include "report_folder.h"
#include "testsupport/pdf_text.h"
#include "ui/image_pane.h"
#include "ui/main_frame.h"
#include "ui/outline_dock.h"
#include "ui/report_paper.h"
#include "ui/report_loader.h"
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

// Clicks the picture at address on the page with the mouse, as a user does, and waits
// (bounded) for the image pane to show an image; folded sections (the image library) are
// unfolded first, as the user would. The engine takes a click only once the page is painted
// where the picture is: the click is repeated until the pane opens.
bool clickPicture(CMainFrame& frame, const QString& address) {
    const QString locate = QStringLiteral(
        "(() => { const a = document.querySelector('a.picture-link[href=\"%1\"] img');"
        " if (!a) return ''; a.scrollIntoView({block: 'center'});"
        " const r = a.getBoundingClientRect();"
        " return Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2); })()")
                               .arg(address);
    QElapsedTimer clock;
    clock.start();
    QString where;
    while (clock.elapsed() < 20000) {
        (void)testing::runScript(frame.view(),
                                 QStringLiteral("document.querySelectorAll('details')"
                                                ".forEach(d => d.open = true)"));
        where = testing::runScript(frame.view(), locate);
        const QStringList xy = where.split(QLatin1Char(' '));
        QTest::qWait(100);  // painted where it was scrolled to
        if (xy.size() != 2) {
            continue;  // a script run in a page that was not ready yet answers nothing
        }
        QWidget* surface = frame.view()->focusProxy();
        const QPoint at(xy[0].toInt(), xy[1].toInt());
        QTest::mouseMove(surface, at);
        QTest::qWait(50);
        QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(50);
        QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, at);
        for (int i = 0; i < 25 && frame.imagePane()->image() == nullptr; ++i) {
            QTest::qWait(20);
        }
        if (frame.imagePane()->image() != nullptr) {
            return true;
        }
    }
    if (where.isEmpty()) {
        ADD_FAILURE() << "no picture of " << address.toStdString() << " on the page";
        return false;
    }
    ADD_FAILURE() << "the pane shows no image: " << frame.imagePane()->message().toStdString()
                  << "; status: " << frame.statusBar()->currentMessage().toStdString();
    return false;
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

// A report without picture items searches for nothing; --no-images leaves the pictures of a
// report that has some out; a user's own stylesheet, which knows nothing of pictures, shows its
// page as before.
TEST_F(WindowPictures, NoPicturesWithoutItemsOrWithAStylesheetThatAsksForNone) {
    CMainFrame frame;
    frame.show();
    const QString dose = QString::fromStdString(
        (fs::path(TARVEX_SHARED_DIR) / "corpus" / "sr" / "openrem__CT-RDSR-GEPixelMed.dcm").string());
    ASSERT_TRUE(fs::exists(dose.toStdString()));
    ASSERT_EQ(testing::openAndWait(frame, dose), testing::Opened::Loaded);
    EXPECT_TRUE(pictureSizes(frame.view()).isEmpty());
    EXPECT_FALSE(frame.view()->imageSession());

    const ReportFolder study("graphics.dcm");
    frame.loader()->setPicturesWanted(false);
    ASSERT_EQ(testing::openAndWait(frame, QString::fromStdString(study.reportPath)),
              testing::Opened::Loaded);
    EXPECT_TRUE(pictureSizes(frame.view()).isEmpty());
    EXPECT_FALSE(frame.view()->imageSession());
    frame.loader()->setPicturesWanted(true);

    const app::ReportSettings before = app::readSettings();
    tarvex::testing::ScratchDir own;
    tarvex::testing::put(own / "own.xsl",
                         "<xsl:stylesheet version=\"1.0\" "
                         "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:template match=\"/\"><html><body><p>Own layout: "
                         "<xsl:value-of select=\"count(//Item)\"/> items</p></body></html>"
                         "</xsl:template></xsl:stylesheet>");
    app::applySettings({before.dictionaryPath, own.file("own.xsl")});
    const testing::Opened opened =
        testing::openAndWait(frame, QString::fromStdString(study.reportPath));
    app::applySettings(before);
    ASSERT_EQ(opened, testing::Opened::Loaded);
    EXPECT_TRUE(testing::pageText(frame.view()).startsWith(QStringLiteral("Own layout: ")));
    EXPECT_TRUE(pictureSizes(frame.view()).isEmpty());
}

// A report with more pictures than the window loads with its page: the page counts as loaded
// without them, each gets its address as the view comes near it, and a paper copy, whose page
// is never on screen, still holds them all.
TEST_F(WindowPictures, PicturesOfALargeReportComeAfterItsLoadAndAllGoOnPaper) {
    const ReportFolder study("missing.dcm");
    CMainFrame frame;
    frame.resize(1000, 700);
    frame.show();
    frame.loader()->setPicturesWithThePage(1);
    ASSERT_EQ(testing::openAndWait(frame, QString::fromStdString(study.reportPath)),
              testing::Opened::Loaded);
    EXPECT_EQ(testing::runScript(frame.view(),
                                 QStringLiteral("document.querySelectorAll('img.picture').length + ' '"
                                                " + document.querySelectorAll('img[data-src]').length")),
              QStringLiteral("2 2"));
    // Unfolded, as a user does to see them.
    (void)testing::runScript(frame.view(), QStringLiteral("document.querySelectorAll('details')"
                                                          ".forEach(d => d.open = true)"));
    QStringList sizes = pictureSizes(frame.view());
    for (int i = 0; i < 200 && (sizes.size() != 2 || sizes.contains(QStringLiteral("0 x 0")) ||
                                sizes.contains(QStringLiteral("loading")));
         ++i) {
        QTest::qWait(50);
        sizes = pictureSizes(frame.view());
    }
    ASSERT_EQ(sizes.size(), 2) << sizes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(sizes[0], QStringLiteral("240 x 240"));
    EXPECT_TRUE(sizes[1].startsWith(QStringLiteral("240 x "))) << sizes[1].toStdString();
    EXPECT_NE(sizes[1], QStringLiteral("240 x 240"));

    const QString pdf = testing::scratchDir() + QStringLiteral("/later.pdf");
    QSignalSpy saved(frame.paper(), &ReportPaper::pdfSaved);
    ASSERT_TRUE(frame.paper()->exportPdf(pdf));
    ASSERT_TRUE(saved.wait(170'000));
    ASSERT_TRUE(saved.first().at(1).toBool()) << saved.first().at(2).toString().toStdString();
    // The placeholder of the image that is nowhere is drawn as text.
    EXPECT_TRUE(tarvex::testing::readPdfRawText(pdf).contains(QStringLiteral("Image not found")));
}

// A large report's pictures wait until the view comes near them: with each picture 9,000 px
// below what comes before it, none has its address after the load; scrolled to the second, it
// gets its address and the others still wait.
TEST_F(WindowPictures, PictureFarBelowTheViewWaitsUntilScrolledNear) {
    const ReportFolder study("sections.dcm");
    CMainFrame frame;
    frame.resize(1000, 700);
    frame.show();
    frame.loader()->setPicturesWithThePage(0);
    QWebEngineScript spread;
    spread.setName(QStringLiteral("spread-pictures"));
    spread.setInjectionPoint(QWebEngineScript::DocumentCreation);
    spread.setWorldId(QWebEngineScript::ApplicationWorld);
    spread.setSourceCode(QStringLiteral(
        "new MutationObserver(function (m, o) { if (!document.head) return;"
        " const s = document.createElement('style');"
        " s.textContent = 'figure.picture { margin-top: 9000px; }';"
        " document.head.appendChild(s); o.disconnect(); })"
        ".observe(document, {childList: true, subtree: true});"));
    frame.view()->page()->scripts().insert(spread);
    ASSERT_EQ(testing::openAndWait(frame, QString::fromStdString(study.reportPath)),
              testing::Opened::Loaded);
    const QString addressed = QStringLiteral(
        "Array.from(document.querySelectorAll('img.picture'))"
        ".map(i => i.getAttribute('src') ? 'src' : 'waits').join(' ')");
    QTest::qWait(600);  // more than one round of the page's own check
    EXPECT_EQ(testing::runScript(frame.view(), addressed), QStringLiteral("waits waits waits"));

    (void)testing::runScript(frame.view(),
                             QStringLiteral("document.querySelectorAll('img.picture')[1]"
                                            ".scrollIntoView({block: 'center'})"));
    QString now;
    for (int i = 0; i < 100 && now != QStringLiteral("waits src waits"); ++i) {
        QTest::qWait(50);
        now = testing::runScript(frame.view(), addressed);
    }
    EXPECT_EQ(now, QStringLiteral("waits src waits"));
}

// A report shown in pieces (cut here into runs of one root item, as a large report is) gets the
// page it gets whole: the same text, every picture of every piece drawn, and the outline beside
// it still goes to the items of a later piece and follows the page when it scrolls.
TEST_F(WindowPictures, ReportShownInPiecesGetsItsPicturesAndOutline) {
    const ReportFolder study("sections.dcm");
    const QString report = QString::fromStdString(study.reportPath);
    CMainFrame frame;
    frame.resize(1000, 700);
    frame.show();
    ASSERT_EQ(testing::openAndWait(frame, report), testing::Opened::Loaded);
    const QString wholeText = testing::pageText(frame.view());
    const QStringList wholeSizes = pictureSizes(frame.view());
    ASSERT_EQ(wholeSizes.size(), 3);
    EXPECT_FALSE(wholeSizes.contains(QStringLiteral("0 x 0")));

    frame.loader()->setPartSizes({1, 1, 1});
    OutlineDock* outline = frame.outline();
    QSignalSpy ready(outline, &OutlineDock::outlineReady);
    ASSERT_EQ(testing::openAndWait(frame, report), testing::Opened::Loaded);
    EXPECT_EQ(testing::pageText(frame.view()), wholeText);
    EXPECT_EQ(pictureSizes(frame.view()), wholeSizes);
    ASSERT_TRUE(frame.view()->imageSession());

    if (ready.isEmpty()) {
        ASSERT_TRUE(ready.wait(60'000));
    }
    // An item of the last piece: chosen in the outline, it is marked on the page.
    QTreeWidgetItem* later = outline->entry(QStringLiteral("1.3.1"));
    ASSERT_NE(later, nullptr);
    outline->tree()->setCurrentItem(later);
    QString marked;
    for (int i = 0; i < 100 && marked != QStringLiteral("item-1.3.1"); ++i) {
        QTest::qWait(50);
        marked = testing::runScript(
            frame.view(), QStringLiteral("(document.querySelector('.tarvex-marked') || {}).id"));
    }
    EXPECT_EQ(marked, QStringLiteral("item-1.3.1"));
    // Scrolled by hand to another item, the page moves the outline's choice there.
    (void)testing::runScript(
        frame.view(),
        QStringLiteral("document.getElementById('item-1.2.1.1').scrollIntoView({block: 'start'})"));
    QTreeWidgetItem* scrolledTo = outline->entry(QStringLiteral("1.2.1.1"));
    ASSERT_NE(scrolledTo, nullptr);
    for (int i = 0; i < 100 && outline->tree()->currentItem() != scrolledTo; ++i) {
        QTest::qWait(50);
    }
    EXPECT_EQ(outline->tree()->currentItem(), scrolledTo);
}

// Clicking a thumbnail opens its image in the pane: the full frame, the item's graphic
// highlighted among the others; dragging changes window and level, the wheel zooms, the
// graphics go off and on.
TEST_F(WindowPictures, ClickedThumbnailOpensThePaneWithWindowLevelZoomAndGraphics) {
    const ReportFolder study("graphics.dcm");
    CMainFrame frame;
    frame.resize(1000, 700);
    frame.show();
    ASSERT_EQ(testing::openAndWait(frame, QString::fromStdString(study.reportPath)),
              testing::Opened::Loaded);
    EXPECT_TRUE(frame.imageDock()->isHidden());
    ASSERT_TRUE(clickPicture(frame, QStringLiteral("tarvex-image:item/1.2.1.3.1")));
    EXPECT_FALSE(frame.imageDock()->isHidden());
    // The report stays on screen: the click did not navigate.
    EXPECT_TRUE(testing::pageText(frame.view()).contains(QStringLiteral("Measurements")));

    ImagePane* pane = frame.imagePane();
    const PaneImage* image = pane->image();
    EXPECT_EQ(image->sopInstanceUid(), reportimages::testing::kCtUid);
    EXPECT_EQ(image->itemPath(), "1.2.1.3.1");
    EXPECT_EQ(pane->canvas()->frame().size(), QSize(512, 512));
    // Every graphic the report draws on the CT, the clicked one among them.
    EXPECT_GE(image->drawings().size(), 7u);
    const auto& drawings = image->drawings();
    EXPECT_TRUE(std::any_of(drawings.begin(), drawings.end(),
                            [](const reportimages::Drawing& d) { return d.itemPath == "1.2.1.3.1"; }));

    QTest::qWait(100);  // painted once
    if (const QString keep = qEnvironmentVariable("TARVEX_SCREENSHOT_DIR"); !keep.isEmpty()) {
        EXPECT_TRUE(frame.grab().save(QDir(keep).filePath(QStringLiteral("ImagePane.png"))));
    }
    ImageCanvas* canvas = pane->canvas();
    // A point of the clicked polyline (200,100)-(300.5,150.25) carries the highlight colour on
    // screen; with the graphics off it shows the frame's gray.
    const QPoint onLine = canvas->toWidget({250.25, 125.125}).toPoint();
    const auto colourAt = [canvas](QPoint at) { return canvas->grab().toImage().pixelColor(at); };
    const QColor highlight(reportimages::kHighlightColour.r, reportimages::kHighlightColour.g,
                           reportimages::kHighlightColour.b);
    // Within what the line's smoothing at a fraction of a screen pixel leaves of the colour.
    const auto nearHighlight = [&highlight](const QColor& c) {
        return std::abs(c.red() - highlight.red()) < 48 &&
               std::abs(c.green() - highlight.green()) < 48 &&
               std::abs(c.blue() - highlight.blue()) < 48;
    };
    EXPECT_PRED1(nearHighlight, colourAt(onLine));
    pane->setGraphicsShown(false);
    const QColor bare = colourAt(onLine);
    EXPECT_EQ(bare.red(), bare.green());
    EXPECT_EQ(bare.green(), bare.blue());
    pane->setGraphicsShown(true);
    EXPECT_PRED1(nearHighlight, colourAt(onLine));

    // Dragging right widens the window, dragging down raises the level; the frame changes.
    const imaging::Window before = image->window();
    const QImage frameBefore = canvas->frame();
    const QPoint centre = canvas->rect().center();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, centre);
    QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(60, 40)),
                     canvas->mapToGlobal(QPointF(centre + QPoint(60, 40))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, centre + QPoint(60, 40));
    EXPECT_GT(image->window().width, before.width);
    EXPECT_GT(image->window().center, before.center);
    EXPECT_NE(canvas->frame(), frameBefore);
    EXPECT_TRUE(pane->statusText().contains(QStringLiteral("W "))) << pane->statusText().toStdString();

    // The wheel zooms about the pointer: the frame point under it stays there.
    const double zoom = canvas->zoom();
    const QPointF under = canvas->toWidget({256, 256});
    QWheelEvent wheel(under, canvas->mapToGlobal(under), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
    EXPECT_NEAR(canvas->zoom(), zoom * 1.5625, 1e-9);
    EXPECT_NEAR(canvas->toWidget({256, 256}).x(), under.x(), 1e-6);
    EXPECT_NEAR(canvas->toWidget({256, 256}).y(), under.y(), 1e-6);

    // Another report replaces the pane's image.
    const QString plain = testing::sourcePath(QStringLiteral("data/samples/sample-sr.dcm"));
    ASSERT_EQ(testing::openAndWait(frame, plain), testing::Opened::Loaded);
    EXPECT_EQ(pane->image(), nullptr);
}

// A multi-frame image opens at the frame its picture shows; its other frames are a step away,
// and a region drawn on one frame is not drawn on the others.
TEST_F(WindowPictures, PaneStepsThroughTheFramesOfAMultiFrameImage) {
    const ReportFolder study("multiframe.dcm");
    CMainFrame frame;
    frame.show();
    ASSERT_EQ(testing::openAndWait(frame, QString::fromStdString(study.reportPath)),
              testing::Opened::Loaded);
    ASSERT_TRUE(clickPicture(frame, QStringLiteral("tarvex-image:item/1.1.1?frame=5")));
    ImagePane* pane = frame.imagePane();
    const PaneImage* image = pane->image();
    EXPECT_EQ(image->sopInstanceUid(), reportimages::testing::kMultiframeUid);
    ASSERT_GT(image->frameCount(), 5u);
    EXPECT_EQ(image->frame(), 4u);
    EXPECT_EQ(image->drawings().size(), 1u);  // "Frame five length"
    EXPECT_TRUE(pane->statusText().startsWith(
        QStringLiteral("Frame 5 of %1").arg(image->frameCount())));
    const QImage fifth = pane->canvas()->frame();
    QTest::keyClick(pane, Qt::Key_PageDown);
    EXPECT_EQ(image->frame(), 5u);
    EXPECT_TRUE(image->drawings().empty());
    EXPECT_TRUE(pane->setFrame(4));
    EXPECT_EQ(pane->canvas()->frame(), fifth);
    EXPECT_FALSE(pane->setFrame(image->frameCount()));
    EXPECT_EQ(image->frame(), 4u);
}

}  // namespace
}  // namespace tarvex::ui
