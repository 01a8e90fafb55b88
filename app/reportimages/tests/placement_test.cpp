#include "reportimages/placement.h"

#include <gtest/gtest.h>

#include "dcm/dataset_view.h"
#include "instances/list_handle.h"
#include "report_folder.h"

namespace tarvex::reportimages {
namespace {

// A report in a study folder with the corpus images, read and indexed.
class Study {
public:
    explicit Study(const std::string& fixture) : folder(fixture) {
        instances::ListHandle list;
        EXPECT_EQ(DCM_ReadFile(folder.reportPath.c_str(), list.get()), 0);
        content = collectPictureItems(*dcm::DataSetView::FromHandle(list.get()));
        index = instances::InstanceIndex::build({folder.reportPath, {}});
    }

    Placed at(const std::string& path, std::optional<uint32_t> frame = std::nullopt) const {
        const PictureItem* item = content.item(path);
        EXPECT_NE(item, nullptr) << path;
        return item ? place(*item, frame, content, *index) : Placed{};
    }

    testing::ReportFolder folder;
    ReportContent content;
    std::shared_ptr<const instances::InstanceIndex> index;
};

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::haveCorpus()) {
            GTEST_SKIP() << "no shared corpus at " << testing::corpusImages();
        }
    }
};

void expectPoints(const Polyline& line, const std::vector<Point2>& expected, double tolerance) {
    ASSERT_EQ(line.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(line.points[i].x, expected[i].x, tolerance) << "point " << i;
        EXPECT_NEAR(line.points[i].y, expected[i].y, tolerance) << "point " << i;
    }
}

TEST_F(PlacementTest, RegionIn3DLandsOnThePlaneThatHoldsIt) {
    const Study study("regions3d.dcm");
    const std::vector<Point2> square = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};

    const Placed exact = study.at("1.1.1.1.1");
    ASSERT_TRUE(exact.placement) << exact.problem;
    EXPECT_EQ(exact.placement->sopInstanceUid, testing::kCtUid);
    EXPECT_EQ(exact.placement->frame, 0u);
    EXPECT_FALSE(exact.placement->projected);
    EXPECT_LT(exact.placement->distance, 1e-3);
    ASSERT_TRUE(exact.placement->shape);
    expectPoints(exact.placement->shape->lines.at(0), square, 1e-3);

    // 1 mm off a 5 mm slice: drawn on it, said to be projected, the same outline.
    const Placed near = study.at("1.1.1.2.1");
    ASSERT_TRUE(near.placement) << near.problem;
    EXPECT_EQ(near.placement->sopInstanceUid, testing::kCtUid);
    EXPECT_TRUE(near.placement->projected);
    EXPECT_NEAR(near.placement->distance, 1.0, 1e-3);
    expectPoints(near.placement->shape->lines.at(0), square, 1e-3);

    // An oblique plane: the ellipse's axis ends come back as pixel coordinates.
    const Placed oblique = study.at("1.1.1.3.1");
    ASSERT_TRUE(oblique.placement) << oblique.problem;
    EXPECT_EQ(oblique.placement->sopInstanceUid, testing::kMrUid);
    EXPECT_FALSE(oblique.placement->projected);
    const std::vector<Point2>& samples = oblique.placement->shape->lines.at(0).points;
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const Point2& p : samples) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    EXPECT_NEAR(left, 412, 1e-2);
    EXPECT_NEAR(right, 612, 1e-2);
    EXPECT_NEAR(top, 462, 1e-2);
    EXPECT_NEAR(bottom, 562, 1e-2);

    // 10 mm from the only plane of its frame of reference: no picture, and why.
    const Placed far = study.at("1.1.1.4.1");
    EXPECT_FALSE(far.placement);
    EXPECT_NE(far.problem.find("lies 10.0 mm from it"), std::string::npos) << far.problem;
    EXPECT_NE(far.problem.find(testing::kCtUid), std::string::npos) << far.problem;
    EXPECT_NE(far.problem.find("searched " + study.folder.study.string()), std::string::npos)
        << far.problem;
}

TEST_F(PlacementTest, RegionOnImageKeepsItsPixelCoordinatesAndFrame) {
    const Study graphics("graphics.dcm");
    const Placed length = graphics.at("1.2.1.3.1");
    ASSERT_TRUE(length.placement) << length.problem;
    EXPECT_EQ(length.placement->file, (graphics.folder.study / "images" / "fo-dicom__CT1_J2KI.dcm").string());
    expectPoints(length.placement->shape->lines.at(0), {{200, 100}, {300.5, 150.25}}, 0);

    const Study multiframe("multiframe.dcm");
    const Placed onFive = multiframe.at("1.2.1.1");
    ASSERT_TRUE(onFive.placement);
    EXPECT_EQ(onFive.placement->frame, 4u);
    // An IMAGE item's listed frames: the first unless one is asked for.
    EXPECT_EQ(multiframe.at("1.1.1").placement->frame, 1u);
    EXPECT_EQ(multiframe.at("1.1.1", 5).placement->frame, 4u);
    const Placed past = multiframe.at("1.1.1", 141);
    EXPECT_FALSE(past.placement);
    EXPECT_EQ(past.problem, "Frame 141 is not in image " + testing::kMultiframeUid +
                                ", which has 140 frames");
}

TEST_F(PlacementTest, ReportFramesHoldEveryReferencedFrameWithItsGraphics) {
    const Study multiframe("multiframe.dcm");
    const ReportFrames frames = framesOfReport(multiframe.content, *multiframe.index);
    EXPECT_TRUE(frames.problems.empty());
    // Frames 2 and 5 of the multi-frame image, then all ten of the one named without frames.
    ASSERT_EQ(frames.frames.size(), 12u);
    EXPECT_EQ(frames.frames[0].sopInstanceUid, testing::kMultiframeUid);
    EXPECT_EQ(frames.frames[0].frame, 1u);
    EXPECT_TRUE(frames.frames[0].drawings.empty());
    EXPECT_EQ(frames.frames[1].frame, 4u);
    ASSERT_EQ(frames.frames[1].drawings.size(), 1u);
    EXPECT_EQ(frames.frames[1].drawings[0].itemPath, "1.2.1.1");
    EXPECT_EQ(frames.frames[1].frames, 140u);
    for (uint32_t f = 0; f < 10; ++f) {
        EXPECT_EQ(frames.frames[2 + f].sopInstanceUid, testing::kEmriUid);
        EXPECT_EQ(frames.frames[2 + f].frame, f);
    }

    const Study graphics("graphics.dcm");
    const ReportFrames one = framesOfReport(graphics.content, *graphics.index);
    ASSERT_EQ(one.frames.size(), 1u);
    EXPECT_EQ(one.frames[0].drawings.size(), 7u);
}

TEST_F(PlacementTest, ReferencesWithoutAPictureAreListedWithTheirReason) {
    const Study missing("missing.dcm");
    const ReportFrames found = framesOfReport(missing.content, *missing.index);
    EXPECT_EQ(found.frames.size(), 1u);
    ASSERT_EQ(found.problems.size(), 1u);
    EXPECT_EQ(found.problems[0], "item 1.1.2: Image not found: SOP Instance UID " +
                                     testing::kNowhereUid + ", searched " +
                                     missing.folder.study.string());

    const Study bad("bad.dcm");
    const ReportFrames calm = framesOfReport(bad.content, *bad.index);
    // The image is shown, nothing drawn on it, and each region says why.
    ASSERT_EQ(calm.frames.size(), 1u);
    EXPECT_TRUE(calm.frames[0].drawings.empty());
    const std::vector<std::string> expected = {
        "item 1.1.1.1.1: ELLIPSE needs 4 points, the data has 3",
        "item 1.1.1.2.1: CIRCLE has coordinates that are not numbers",
        "item 1.1.1.3.1: POLYLINE has coordinates millions of pixels outside the image",
        "item 1.1.1.4.1: Frame 7 is not in image " + testing::kCtUid + ", which has 1 frame",
        "item 1.1.1.5.1: Cannot draw this region: the region names no image it was selected from",
    };
    EXPECT_EQ(calm.problems, expected);
}

}  // namespace
}  // namespace tarvex::reportimages
