/*
 * Tests thumbnailSvg and placeholderSvg on synthetic frames, then ReportPictures on reports from a
 * shared corpus. The corpus tests cover addresses that give thumbnails or placeholders saying why,
 * embedding of a page, the callback that runs before the index is built, a report cut short, and a
 * report with no pictures. The fixture skips its tests when the corpus is absent.
 */
#include "reportimages/picture.h"

#include <regex>

#include <gtest/gtest.h>

#include "report_folder.h"
#include "reportimages/report_pictures.h"

namespace tarvex::reportimages {
namespace {

imaging::DisplayFrame grayFrame(uint32_t columns, uint32_t rows) {
    imaging::DisplayFrame frame;
    frame.columns = columns;
    frame.rows = rows;
    frame.pixels.assign(static_cast<std::size_t>(columns) * rows, 90);
    return frame;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Thumbnail, SvgHoldsTheFrameAndTheGraphicInFramePixelCoordinates) {
    Shape shape;
    shape.lines.push_back({{{10, 20}, {30.25, 40}}, false});
    shape.points.push_back({50, 25});
    // A 100x50 frame shown 240 wide gets a height of 50*240/100 = 120, while the viewBox keeps
    // frame coordinates, so the shapes are written unscaled.
    const std::string svg = thumbnailSvg(grayFrame(100, 50), &shape, "projected");
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    // 240 CSS pixels wide, the frame's own coordinates inside.
    EXPECT_TRUE(contains(svg, "width=\"240\" height=\"120\" viewBox=\"0 0 100 50\"")) << svg;
    EXPECT_TRUE(contains(svg, "xlink:href=\"data:image/png;base64,iVBORw0KGgo"));
    EXPECT_TRUE(contains(svg, "M10 20L30.25 40"));
    // The cross of the point: 5 CSS pixels are 5 * 100 / 240 frame pixels.
    EXPECT_TRUE(contains(svg, "M47.9167 25H52.0833"));
    EXPECT_TRUE(contains(svg, ">projected</text>"));
    // With no shape, the SVG has no path element.
    EXPECT_FALSE(contains(thumbnailSvg(grayFrame(100, 50), nullptr, ""), "<path"));
}

TEST(Placeholder, MessageIsWrappedAndEscaped) {
    const std::string message =
        "Image not found: SOP Instance UID 1.2.840.113619.2.55.3.604688119.969.1268071029.320, "
        "searched /data/studies/R&D imaging/2024/very long folder name, /srv/pacs/cache";
    const std::string svg = placeholderSvg(message);
    EXPECT_TRUE(contains(svg, "R&amp;D"));
    EXPECT_FALSE(contains(svg, "R&D"));
    // Apostrophes stay: the picture quotes its attributes with double quotes only.
    EXPECT_TRUE(contains(placeholderSvg("Image of O'Brien \"A\""), "O'Brien &quot;A&quot;"));
    // Each tspan holds one wrapped line of the message.
    const std::regex line("<tspan[^>]*>([^<]*)</tspan>");
    std::string joined;
    int lines = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator();
         ++it) {
        const std::string text = (*it)[1];
        EXPECT_LE(text.size(), 38u + 4u) << text;  // "&amp;" counts one character
        joined += text;
        ++lines;
    }
    // The message is long enough to need more than three lines.
    EXPECT_GT(lines, 3);
    // Nothing lost but the spaces at the ends of lines.
    std::string squeezed;
    // Wrapping may drop the spaces at line ends, so both sides are compared with all spaces
    // removed.
    for (char c : message) {
        if (c != ' ') {
            squeezed += c;
        }
    }
    std::string got;
    for (char c : std::regex_replace(joined, std::regex("&amp;"), "&")) {
        if (c != ' ') {
            got += c;
        }
    }
    EXPECT_EQ(got, squeezed);
}

class ReportPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::haveCorpus()) {
            GTEST_SKIP() << "no shared corpus at " << testing::corpusImages();
        }
    }

    static std::shared_ptr<const ReportPictures> open(const testing::ReportFolder& folder) {
        // Default Options; a failure is recorded but not fatal, and the caller then receives a
        // null pointer.
        ReportPictures::Opened opened = ReportPictures::open(folder.reportPath, {});
        EXPECT_TRUE(opened.pictures) << opened.error;
        return opened.pictures;
    }
};

TEST_F(ReportPicturesTest, AddressesGiveThumbnailsOrPlaceholdersThatSayWhy) {
    const testing::ReportFolder graphics("graphics.dcm");
    const auto pictures = open(graphics);
    ASSERT_TRUE(pictures);
    // A graphic item: its line appears in the coordinates of its 512x512 frame.
    const auto length = pictures->picture("tarvex-image:item/1.2.1.3.1");
    EXPECT_TRUE(length.shown);
    EXPECT_EQ(length.mimeType, "image/svg+xml");
    EXPECT_TRUE(contains(length.bytes, "M200 100L300.5 150.25")) << length.bytes.substr(0, 400);
    EXPECT_TRUE(contains(length.bytes, "viewBox=\"0 0 512 512\""));

    // An item with no graphic of its own is shown as the plain frame, with no path.
    const auto library = pictures->picture("tarvex-image:item/1.1.1");
    EXPECT_TRUE(library.shown);
    EXPECT_FALSE(contains(library.bytes, "<path"));

    const auto nothing = pictures->picture("tarvex-image:item/1.2");
    EXPECT_FALSE(nothing.shown);
    EXPECT_TRUE(contains(nothing.bytes, "shows no image"));
    // The address does not parse, so a placeholder comes back instead of any file access.
    const auto junk = pictures->picture("tarvex-image:item/1.2/../../etc");
    EXPECT_FALSE(junk.shown);

    const testing::ReportFolder missing("missing.dcm");
    // This report refers to an image that the search cannot find.
    const auto nowhere = open(missing)->picture("tarvex-image:item/1.1.2");
    EXPECT_FALSE(nowhere.shown);
    EXPECT_TRUE(contains(nowhere.bytes, "Image not found:")) << nowhere.bytes;

    const testing::ReportFolder regions("regions3d.dcm");
    const auto three = open(regions);
    EXPECT_TRUE(contains(three->picture("tarvex-image:item/1.1.1.2.1").bytes, ">projected</text>"));
    EXPECT_FALSE(contains(three->picture("tarvex-image:item/1.1.1.1.1").bytes, "projected"));
    // This item cannot be shown, so it gets a placeholder.
    EXPECT_FALSE(three->picture("tarvex-image:item/1.1.1.4.1").shown);
}

TEST_F(ReportPicturesTest, EmbeddedPageKeepsNoPictureAddress) {
    const testing::ReportFolder kos("kos.dcm");
    const auto pictures = open(kos);
    ASSERT_TRUE(pictures);
    // The page holds an href, two src attributes with the same address, one with a frame, and an
    // unquoted mention in plain text.
    const std::string page =
        "<p><a href=\"tarvex-image:item/1.1\"><img src=\"tarvex-image:item/1.1\" alt=\"\"></a>"
        "<img src=\"tarvex-image:item/1.3?frame=3\"><img src=\"tarvex-image:item/1.1\"></p>"
        "<p>Text that mentions tarvex-image:item/1.1 stays as it is.</p>";
    const std::string embedded = pictures->embedPictures(page);
    EXPECT_TRUE(contains(embedded, "<a href=\"#item-1.1\">"));
    EXPECT_FALSE(contains(embedded, "\"tarvex-image:"));
    // Only quoted addresses are rewritten, so the mention in the text stays.
    EXPECT_TRUE(contains(embedded, "mentions tarvex-image:item/1.1 stays"));
    // Three pictures, each a base64 run up to its closing quote (std::regex recurses per
    // character and cannot walk runs this long).
    const std::string prefix = "src=\"data:image/svg+xml;base64,";
    int uris = 0;
    for (std::size_t at = embedded.find(prefix); at != std::string::npos;
         at = embedded.find(prefix, at + 1)) {
        const std::size_t begin = at + prefix.size();
        const std::size_t end = embedded.find('"', begin);
        ASSERT_NE(end, std::string::npos);
        // A real thumbnail encodes to well over 1000 characters.
        EXPECT_GT(end - begin, 1000u);
        // Nothing but base64 characters may appear before the closing quote.
        EXPECT_EQ(embedded.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", begin),
                  end);
        ++uris;
    }
    // Both src attributes with the same address receive a full data URI of their own, though the
    // picture is encoded once.
    EXPECT_EQ(uris, 3);
}

// The window hears of the items before the index is built; a report that ends early gives the
// items read before its end, with their pictures.
TEST_F(ReportPicturesTest, ItemsAreToldFirstAndAReportThatEndsEarlyKeepsThem) {
    const testing::ReportFolder graphics("graphics.dcm");
    std::size_t told = 0;
    const ReportPictures::Opened whole =
        ReportPictures::open(graphics.reportPath, {}, nullptr,
                             [&told](const ReportContent& content) { told = content.items.size(); });
    ASSERT_TRUE(whole.pictures) << whole.error;
    EXPECT_GT(told, 0u);
    // The callback sees the same items that the opened pictures later expose.
    EXPECT_EQ(told, whole.pictures->content().items.size());

    // Cut inside the last item's graphic data: the items before it are still there.
    const std::filesystem::path cut = graphics.study / "cut.dcm";
    std::filesystem::copy_file(graphics.reportPath, cut);
    // Dropping the last 6 bytes cuts the file inside the last item's graphic data.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 6);
    const ReportPictures::Opened partial = ReportPictures::open(cut.string(), {});
    ASSERT_TRUE(partial.pictures) << partial.error;
    EXPECT_GT(partial.pictures->content().items.size(), 0u);
    // An item read before the cut still draws its picture.
    EXPECT_TRUE(partial.pictures->picture("tarvex-image:item/1.1.1").shown);
}

TEST_F(ReportPicturesTest, ReportWithoutPicturesSearchesNothing) {
    const auto dose = std::filesystem::path(TARVEX_SHARED_DIR) / "corpus" / "sr" /
                      "openrem__CT-RDSR-GEPixelMed.dcm";
    ASSERT_TRUE(std::filesystem::exists(dose));
    const ReportPictures::Opened opened = ReportPictures::open(dose.string(), {});
    ASSERT_TRUE(opened.pictures);
    // A report with no picture items leaves the index with no searched places.
    EXPECT_TRUE(opened.pictures->index().searched().empty());

    tarvex::testing::ScratchDir scratch;
    tarvex::testing::put(scratch / "not.dcm", "not a report");
    const ReportPictures::Opened refused = ReportPictures::open(scratch.file("not.dcm"), {});
    EXPECT_FALSE(refused.pictures);
    // A file that is not DICOM is refused with an error that begins with its path.
    EXPECT_TRUE(contains(refused.error, "not.dcm: ")) << refused.error;
}

}  // namespace
}  // namespace tarvex::reportimages
