/*
 * Turns the point lists of report graphics into Shapes. Type names map to GraphicType in both
 * directions through one table. shapeOf checks point count, finiteness and range before building
 * anything. Circles and ellipses are sampled into closed polylines by ellipse, with the sample
 * count taken from the radius by samplesFor. countFits and countRule must agree case by case,
 * since the rule text explains a failed count.
 */
#include "reportimages/graphic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tarvex::reportimages {

namespace {

struct TypeName {
    GraphicType type;
    std::string_view name;
};

// One table serves both lookups, which keeps graphicTypeOf and graphicTypeName inverse to each
// other.
constexpr std::array<TypeName, 7> kTypeNames = {{
    {GraphicType::Point, "POINT"},
    {GraphicType::Multipoint, "MULTIPOINT"},
    {GraphicType::Polyline, "POLYLINE"},
    {GraphicType::Polygon, "POLYGON"},
    {GraphicType::Circle, "CIRCLE"},
    {GraphicType::Ellipse, "ELLIPSE"},
    {GraphicType::Ellipsoid, "ELLIPSOID"},
}};

// Chords of a curve of radius r split into n samples stray from it by r (1 - cos(pi / n)):
// with this many samples that stays under a hundredth of a pixel up to a radius of a few
// thousand pixels. Hostile radii get the cap; the curve is then still closed and in place.
constexpr std::size_t kMinSamples = 32;
constexpr std::size_t kMaxSamples = 4096;
constexpr double kMaxStray = 0.01;
// No image is millions of pixels wide: coordinates beyond this are damage, and drawing them
// would lose the line to rounding.
constexpr double kMaxCoordinate = 1e7;

// Solves r (1 - cos(pi / n)) ≤ kMaxStray for n: the angle per sample is acos(1 - 0.01 / r), and n
// = ceil(pi / angle). For r = 100 this gives about 0.01414 rad and 223 samples. For r = 1 it gives
// 23, which is raised to the minimum of 32.
std::size_t samplesFor(double radius) {
    // Written this way so that NaN, which fails every comparison, also gets the minimum.
    if (!(radius > 0)) {
        return kMinSamples;
    }
    // For r below 0.005 the argument would fall under -1, outside acos's domain. The clamp yields
    // an angle of pi and so the minimum count.
    const double step = std::acos(std::max(-1.0, 1.0 - kMaxStray / radius));
    const double needed = std::ceil(std::numbers::pi / step);
    // Negated so that an infinite or NaN count also takes the cap.
    if (!(needed < static_cast<double>(kMaxSamples))) {
        return kMaxSamples;  // also for a radius so large that the step is 0
    }
    return std::max(kMinSamples, static_cast<std::size_t>(needed));
}

// centre + a cos t + b sin t: an ellipse from two conjugate semi-diameters.
Polyline ellipse(Point2 centre, Point2 a, Point2 b) {
    // Sampled for the longer semi-diameter, whose chords stray the most.
    const double radius = std::max(std::hypot(a.x, a.y), std::hypot(b.x, b.y));
    const std::size_t n = samplesFor(radius);
    Polyline line;
    line.closed = true;
    line.points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Parameters are evenly spaced from 0 up to, but not including, 2pi. The closed flag, not
        // a repeated sample, joins the last point to the first.
        const double t = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        line.points.push_back({centre.x + a.x * std::cos(t) + b.x * std::sin(t),
                               centre.y + a.y * std::cos(t) + b.y * std::sin(t)});
    }
    return line;
}

Point2 half(Point2 from, Point2 to) {
    return {(to.x - from.x) / 2, (to.y - from.y) / 2};
}

Point2 middle(Point2 from, Point2 to) {
    return {(from.x + to.x) / 2, (from.y + to.y) / 2};
}

bool countFits(GraphicType type, std::size_t n) {
    switch (type) {
        case GraphicType::Point:
            return n == 1;
        case GraphicType::Multipoint:
            return n >= 1;
        case GraphicType::Polyline:
            return n >= 2;
        case GraphicType::Polygon:
            return n >= 3;
        case GraphicType::Circle:
            return n == 2;
        case GraphicType::Ellipse:
            return n == 4;
        case GraphicType::Ellipsoid:
            return n == 6;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

const char* countRule(GraphicType type) {
    switch (type) {
        case GraphicType::Point:
            return "1 point";
        case GraphicType::Multipoint:
            return "at least 1 point";
        case GraphicType::Polyline:
            return "at least 2 points";
        case GraphicType::Polygon:
            return "at least 3 points";
        case GraphicType::Circle:
            return "2 points";
        case GraphicType::Ellipse:
            return "4 points";
        case GraphicType::Ellipsoid:
            return "6 points";
    }
    return "";
}

}  // namespace

std::optional<GraphicType> graphicTypeOf(std::string_view text) {
    for (const TypeName& entry : kTypeNames) {
        if (entry.name == text) {
            return entry.type;
        }
    }
    return std::nullopt;
}

const char* graphicTypeName(GraphicType type) {
    for (const TypeName& entry : kTypeNames) {
        if (entry.type == type) {
            return entry.name.data();
        }
    }
    return "";
}

std::optional<Shape> shapeOf(GraphicType type, std::span<const Point2> p, std::string& problem) {
    // The checks run in this order, so a wrong count is reported even when coordinates are also
    // bad. problem is written only on failure.
    if (!countFits(type, p.size())) {
        problem = std::string(graphicTypeName(type)) + " needs " + countRule(type) + ", the data has " +
                  std::to_string(p.size());
        return std::nullopt;
    }
    const bool finite = std::all_of(p.begin(), p.end(), [](const Point2& q) {
        return std::isfinite(q.x) && std::isfinite(q.y);
    });
    if (!finite) {
        problem = std::string(graphicTypeName(type)) + " has coordinates that are not numbers";
        return std::nullopt;
    }
    const bool near = std::all_of(p.begin(), p.end(), [](const Point2& q) {
        return std::fabs(q.x) <= kMaxCoordinate && std::fabs(q.y) <= kMaxCoordinate;
    });
    if (!near) {
        problem = std::string(graphicTypeName(type)) +
                  " has coordinates millions of pixels outside the image";
        return std::nullopt;
    }
    Shape shape;
    switch (type) {
        case GraphicType::Point:
        case GraphicType::Multipoint:
            shape.points.assign(p.begin(), p.end());
            break;
        case GraphicType::Polyline:
        case GraphicType::Polygon: {
            // A POLYGON starts closed; a POLYLINE becomes closed only by a repeated end point.
            Polyline line{{p.begin(), p.end()}, type == GraphicType::Polygon};
            // Requiring more than 2 points keeps a two-point line with equal ends from collapsing
            // to a single point.
            if (line.points.size() > 2 && line.points.front().x == line.points.back().x &&
                line.points.front().y == line.points.back().y) {
                line.points.pop_back();  // a closed polyline repeats its first point
                line.closed = true;
            }
            shape.lines.push_back(std::move(line));
            break;
        }
        case GraphicType::Circle: {
            // The radius is the distance from the centre to the second point, used as two
            // perpendicular semi-diameters.
            const double r = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
            shape.lines.push_back(ellipse(p[0], {r, 0}, {0, r}));
            break;
        }
        case GraphicType::Ellipse:
            // The centre is the midpoint of the major axis, and the semi-diameters are half of
            // each axis. Ends (0,0), (10,0), (5,-3), (5,3) give centre (5,0), a = (5,0) and b =
            // (0,3).
            shape.lines.push_back(ellipse(middle(p[0], p[1]), half(p[0], p[1]), half(p[2], p[3])));
            break;
        case GraphicType::Ellipsoid:
            shape.lines.push_back(ellipse(middle(p[0], p[1]), half(p[0], p[1]), half(p[2], p[3])));
            // The third axis, from the fifth point to the sixth, is an open two-point line.
            shape.lines.push_back({{p[4], p[5]}, false});
            break;
    }
    return shape;
}

}  // namespace tarvex::reportimages
