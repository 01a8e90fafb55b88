// The spatial coordinates of a report as lines to draw.
//
// Coordinates on an image are pixel coordinates with sub-pixel precision: (0, 0) is the top
// left corner of the top left pixel, (0.5, 0.5) its centre, (columns, rows) the bottom right
// corner of the last pixel; x runs along a row, y down a column.
//
// Every way of drawing (the thumbnails, the image pane, the PNG export) draws the same Shape,
// so they agree to the sample: circles and ellipses become closed polylines whose samples lie
// on the curve and whose chords stray from it by less than a hundredth of a pixel.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::reportimages {

struct Point2 {
    double x = 0;
    double y = 0;
};

enum class GraphicType { Point, Multipoint, Polyline, Polygon, Circle, Ellipse, Ellipsoid };

// "POINT", "MULTIPOINT", ...; nullopt for any other text.
[[nodiscard]] std::optional<GraphicType> graphicTypeOf(std::string_view text);
[[nodiscard]] const char* graphicTypeName(GraphicType type);

struct Polyline {
    std::vector<Point2> points;
    bool closed = false;
};

// What is drawn: lines, and points (drawn as markers of a size fixed on the screen).
struct Shape {
    std::vector<Polyline> lines;
    std::vector<Point2> points;
};

// The shape of a graphic on an image. POINT takes 1 point, MULTIPOINT 1 or more, POLYLINE 2 or
// more (closed when its last point repeats its first), POLYGON 3 or more (always closed),
// CIRCLE 2 (centre, then a point on the circle), ELLIPSE 4 (the ends of the major axis, then
// of the minor axis; the two axes need only be conjugate, which a projection keeps them).
// ELLIPSOID (6 points, three axes) is drawn as the ellipse of its first two axes with the
// third axis as a line. The wrong number of points, or coordinates that are not finite or lie
// more than ten million pixels out, give nullopt with the reason in problem.
[[nodiscard]] std::optional<Shape> shapeOf(GraphicType type, std::span<const Point2> points,
                                           std::string& problem);

}  // namespace tarvex::reportimages
