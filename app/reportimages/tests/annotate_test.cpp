/*
 * Checks drawShape on frames made RGB by toRgb. Each test draws a line or point shape on a uniform
 * gray frame and reads single pixels back, to check stroke colour, blending next to the stroke,
 * scaling, clipping of far-off coordinates, and that frames that are not RGB are not changed.
 */
#include "reportimages/annotate.h"

#include <chrono>

#include <gtest/gtest.h>

namespace tarvex::reportimages {
namespace {

// Every untouched pixel reads (100,100,100), so any change shows in the channels.
constexpr uint8_t kGray = 100;

imaging::DisplayFrame grayFrame(uint32_t columns, uint32_t rows) {
    imaging::DisplayFrame frame;
    frame.columns = columns;
    frame.rows = rows;
    frame.channels = 1;
    frame.pixels.assign(static_cast<std::size_t>(columns) * rows, kGray);
    return frame;
}

// Pixels are read as packed, row-major RGB with 3 bytes each; e.g. (30,20) on a frame 64 wide
// starts at byte (20*64+30)*3 = 3930.
Rgb at(const imaging::DisplayFrame& rgb, uint32_t x, uint32_t y) {
    const uint8_t* p = rgb.pixels.data() + (static_cast<std::size_t>(y) * rgb.columns + x) * 3;
    return {p[0], p[1], p[2]};
}

// Builds a single open polyline through the two points.
Shape lineShape(Point2 a, Point2 b) {
    Shape shape;
    shape.lines.push_back({{a, b}, false});
    return shape;
}

TEST(Annotate, LineTakesTheColourOnItsPixelsAndLeavesFarPixelsAlone) {
    imaging::DisplayFrame rgb = toRgb(grayFrame(64, 64));
    // Coordinates ending in .5 are pixel centres, so this runs along row 20 from pixel 10 to pixel
    // 50.
    drawShape(rgb, lineShape({10.5, 20.5}, {50.5, 20.5}), kGraphicColour);
    EXPECT_EQ(at(rgb, 30, 20), kGraphicColour);     // centre on the line
    EXPECT_EQ(at(rgb, 10, 20), kGraphicColour);     // its first pixel
    const Rgb edge = at(rgb, 30, 21);               // centre 1 pixel off: blended
    EXPECT_GT(edge.r, edge.b);
    const Rgb halo = at(rgb, 30, 22);               // 2 pixels off: darkened, still gray
    EXPECT_LT(halo.r, kGray);
    EXPECT_EQ(halo.r, halo.b);
    EXPECT_EQ(at(rgb, 30, 23), (Rgb{kGray, kGray, kGray}));  // 3 pixels off
    // Pixel 54 lies about four pixels past the line's end at 50.5, outside any end cap.
    EXPECT_EQ(at(rgb, 54, 20), (Rgb{kGray, kGray, kGray}));  // past its end
    EXPECT_EQ(at(rgb, 30, 60), (Rgb{kGray, kGray, kGray}));
}

TEST(Annotate, PointsAreCrossesAndScaleMapsShapeUnitsToPixels) {
    imaging::DisplayFrame rgb = toRgb(grayFrame(64, 64));
    Shape points;
    points.points.push_back({64.5, 64.5});  // at half scale: pixel centre (32.25, 32.25)
    drawShape(rgb, points, kHighlightColour, 0.5);
    // The cross centred at (32.25, 32.25) reaches at least 4 pixels along each arm.
    EXPECT_EQ(at(rgb, 36, 32), kHighlightColour);  // on the horizontal arm
    EXPECT_EQ(at(rgb, 32, 28), kHighlightColour);  // on the vertical arm
    EXPECT_EQ(at(rgb, 36, 36), (Rgb{kGray, kGray, kGray}));  // between the arms
}

TEST(Annotate, HostileCoordinatesAreClippedNotWalked) {
    imaging::DisplayFrame rgb = toRgb(grayFrame(64, 64));
    const auto start = std::chrono::steady_clock::now();
    // The diagonal crosses the 64x64 frame through (10,10); the time bound fails if drawing steps
    // along the whole two-million-unit span instead of only its part inside the frame.
    drawShape(rgb, lineShape({-1e6, -1e6}, {1e6, 1e6}), kGraphicColour);
    // This line lies far to the right of the frame, at y 5, so nothing in the frame may change.
    drawShape(rgb, lineShape({1e300, 5}, {2e300, 5}), kGraphicColour);  // wholly outside
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(at(rgb, 10, 10), kGraphicColour);  // on the diagonal
    EXPECT_EQ(at(rgb, 50, 5), (Rgb{kGray, kGray, kGray}));
}

TEST(Annotate, FramesThatAreNotRgbAreLeftAlone) {
    imaging::DisplayFrame gray = grayFrame(8, 8);
    // A single-channel frame is returned unchanged.
    drawShape(gray, lineShape({0, 0}, {8, 8}), kGraphicColour);
    EXPECT_EQ(gray.pixels, grayFrame(8, 8).pixels);
    imaging::DisplayFrame broken = toRgb(grayFrame(8, 8));
    // 10 bytes is far less than the 8*8*3 = 192 an RGB frame needs, and drawing must leave the
    // buffer at its size.
    broken.pixels.resize(10);
    drawShape(broken, lineShape({0, 0}, {8, 8}), kGraphicColour);
    EXPECT_EQ(broken.pixels.size(), 10u);
}

}  // namespace
}  // namespace tarvex::reportimages
