/*
 * Tests shapeOf, which turns a graphic type and its points into a Shape of polylines and point
 * markers, or refuses with a problem that names the type. A table of cases fixes the point counts
 * each type accepts, the closed flags, and the refusal of non-finite or far-out coordinates.
 * Further tests check that sampled circles and ellipses stay on the curve, that a huge radius gets
 * a capped number of samples, and that graphicTypeOf reads back every name from graphicTypeName.
 */
#include "reportimages/graphic.h"

#include <cmath>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

namespace tarvex::reportimages {
namespace {

// One table row: drawn says whether shapeOf should give a shape, lines and markers are the
// expected counts, and closed is the expected flag of the first line.
struct CountCase {
    const char* name;
    GraphicType type;
    std::vector<Point2> points;
    bool drawn;
    std::size_t lines;
    std::size_t markers;
    bool closed;
};

// GoogleTest uses this to show the case's name in failure output instead of its raw bytes.
void PrintTo(const CountCase& c, std::ostream* out) {
    *out << c.name;
}

// Point takes exactly one point, Circle two, Ellipse four, and Ellipsoid six giving two lines; a
// Polyline is closed when its last point repeats its first, a Polygon is always closed, and NaN,
// infinity or coordinates of ±1e30 are refused.
const CountCase kCountCases[] = {
    {"point", GraphicType::Point, {{1, 2}}, true, 0, 1, false},
    {"point_with_two", GraphicType::Point, {{1, 2}, {3, 4}}, false, 0, 0, false},
    {"multipoint", GraphicType::Multipoint, {{1, 2}, {3, 4}, {5, 6}}, true, 0, 3, false},
    {"multipoint_empty", GraphicType::Multipoint, {}, false, 0, 0, false},
    {"open_polyline", GraphicType::Polyline, {{0, 0}, {10, 0}, {10, 10}}, true, 1, 0, false},
    {"closed_polyline_repeats_first", GraphicType::Polyline,
     {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, true, 1, 0, true},
    {"polyline_of_one", GraphicType::Polyline, {{0, 0}}, false, 0, 0, false},
    {"polygon_always_closed", GraphicType::Polygon, {{0, 0}, {10, 0}, {10, 10}}, true, 1, 0, true},
    {"circle", GraphicType::Circle, {{50, 50}, {60, 50}}, true, 1, 0, true},
    {"circle_of_three", GraphicType::Circle, {{50, 50}, {60, 50}, {1, 1}}, false, 0, 0, false},
    {"ellipse", GraphicType::Ellipse, {{0, 5}, {20, 5}, {10, 0}, {10, 10}}, true, 1, 0, true},
    {"ellipse_of_three", GraphicType::Ellipse, {{0, 5}, {20, 5}, {10, 0}}, false, 0, 0, false},
    {"ellipsoid", GraphicType::Ellipsoid,
     {{0, 5}, {20, 5}, {10, 0}, {10, 10}, {9, 4}, {11, 6}}, true, 2, 0, true},
    {"not_a_number", GraphicType::Polyline,
     {{0, 0}, {std::numeric_limits<double>::quiet_NaN(), 1}}, false, 0, 0, false},
    {"infinite", GraphicType::Point, {{INFINITY, 0}}, false, 0, 0, false},
    {"millions_of_pixels_out", GraphicType::Polyline, {{-1e30, -1e30}, {1e30, 1e30}}, false, 0, 0,
     false},
};

class ShapeCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(ShapeCountTest, PointCountsAndNumbersDecideWhatIsDrawn) {
    const CountCase& c = GetParam();
    std::string problem;
    const std::optional<Shape> shape = shapeOf(c.type, c.points, problem);
    ASSERT_EQ(shape.has_value(), c.drawn) << problem;
    if (!shape) {
        // Every refusal must name the graphic type in its problem text.
        EXPECT_NE(problem.find(graphicTypeName(c.type)), std::string::npos) << problem;
        return;
    }
    EXPECT_EQ(shape->lines.size(), c.lines);
    EXPECT_EQ(shape->points.size(), c.markers);
    // The closed flag is checked only when there is a line to carry it.
    if (c.lines > 0) {
        EXPECT_EQ(shape->lines[0].closed, c.closed);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, ShapeCountTest, ::testing::ValuesIn(kCountCases),
                         [](const ::testing::TestParamInfo<CountCase>& param) {
                             // Each case is named after its row, e.g.
                             // Types/ShapeCountTest.PointCountsAndNumbersDecideWhatIsDrawn/circle.
                             return std::string(param.param.name);
                         });

// Every sample lies on the curve, and no chord strays from it by more than 0.01 pixel.
void expectOnEllipse(const Polyline& line, Point2 centre, double a, double b) {
    ASSERT_TRUE(line.closed);
    const std::size_t n = line.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 p = line.points[i];
        // In coordinates normalised by the semi-axes, a point on the ellipse has u²+v² = 1.
        const double u = (p.x - centre.x) / a;
        const double v = (p.y - centre.y) / b;
        EXPECT_NEAR(u * u + v * v, 1.0, 1e-9) << "sample " << i;
        // The chord's middle point, measured along the radius direction.
        const Point2 q = line.points[(i + 1) % n];
        const Point2 mid{(p.x + q.x) / 2, (p.y + q.y) / 2};
        const double mu = (mid.x - centre.x) / a;
        const double mv = (mid.y - centre.y) / b;
        // scale is the midpoint's normalised radius, below 1 inside the curve; stray is how far
        // the midpoint must move out along its ray to reach the curve, e.g. radius 40 with the
        // midpoint at 39.99 gives scale 0.99975 and stray 0.01.
        const double scale = std::sqrt(mu * mu + mv * mv);
        const double stray = std::hypot(mid.x - centre.x, mid.y - centre.y) * (1 / scale - 1);
        EXPECT_LE(stray, 0.01 + 1e-9) << "chord " << i;
    }
}

TEST(Shape, CirclesAndEllipsesAreSampledOnTheCurveWithinAHundredthOfAPixel) {
    std::string problem;
    // A centre and a point on the circle, so the radius is 40.
    const Point2 circle[] = {{380, 380}, {420, 380}};
    const auto c = shapeOf(GraphicType::Circle, circle, problem);
    ASSERT_TRUE(c);
    expectOnEllipse(c->lines[0], {380, 380}, 40, 40);

    // The ends of the two axes, (200,400)-(300,400) and (250,380)-(250,420), give centre (250,400)
    // and semi-axes 50 and 20.
    const Point2 ellipse[] = {{200, 400}, {300, 400}, {250, 380}, {250, 420}};
    const auto e = shapeOf(GraphicType::Ellipse, ellipse, problem);
    ASSERT_TRUE(e);
    expectOnEllipse(e->lines[0], {250, 400}, 50, 20);

    // At radius 3000 the chords must still keep within the 0.01-pixel bound.
    const Point2 large[] = {{0, 0}, {3000, 0}};
    const auto l = shapeOf(GraphicType::Circle, large, problem);
    ASSERT_TRUE(l);
    expectOnEllipse(l->lines[0], {0, 0}, 3000, 3000);
}

TEST(Shape, AHugeRadiusGetsABoundedNumberOfSamples) {
    std::string problem;
    const Point2 huge[] = {{0, 0}, {9e6, 0}};
    const auto shape = shapeOf(GraphicType::Circle, huge, problem);
    ASSERT_TRUE(shape);
    // Meeting the chord bound at radius 9e6 would need far more samples, so the count stops at
    // 4096.
    EXPECT_EQ(shape->lines[0].points.size(), 4096u);
    EXPECT_GE(shape->lines[0].points.size(), 32u);
}

TEST(GraphicType, NamesReadBackAndOthersAreRefused) {
    for (GraphicType t : {GraphicType::Point, GraphicType::Multipoint, GraphicType::Polyline,
                          GraphicType::Polygon, GraphicType::Circle, GraphicType::Ellipse,
                          GraphicType::Ellipsoid}) {
        EXPECT_EQ(graphicTypeOf(graphicTypeName(t)), t);
    }
    // Names are matched exactly: a lower-case name, an unknown name and an empty text are all
    // refused.
    EXPECT_FALSE(graphicTypeOf("polyline"));
    EXPECT_FALSE(graphicTypeOf("INTERPOLATED"));
    EXPECT_FALSE(graphicTypeOf(""));
}

}  // namespace
}  // namespace tarvex::reportimages
