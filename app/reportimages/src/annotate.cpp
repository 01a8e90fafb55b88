/*
 * Rasterises a Shape onto an RGB frame in two passes. segmentsOf turns polylines and point crosses
 * into straight segments at the given scale, and clip trims each one to the frame widened by the
 * reach. The first pass walks each segment in half-pixel steps and keeps, per pixel, the smallest
 * distance to any segment in a byte grid. The second pass turns that distance into a halo opacity
 * and a line opacity and blends each pixel once.
 */
#include "reportimages/annotate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvex::reportimages {

namespace {

// How far from a line a pixel can be and still change (centre distance, pixels).
constexpr double kReach = kHaloReach + 0.5;
// Distances are kept per pixel in 1/64 pixel; 255 means "farther than the reach".
constexpr double kUnitsPerPixel = 64.0;
// Stored distances stay below 2.5 × 64 = 160, so they can never be mistaken for kFar.
constexpr uint8_t kFar = 255;
// Samples taken along all lines of one shape; a hostile shape stops being drawn there.
constexpr std::size_t kMaxSamples = 20'000'000;

struct Segment {
    Point2 a;
    Point2 b;
};

struct Box {
    double x0, y0, x1, y1;
};

// Projects the point onto the segment and clamps the projection to its ends (t in 0..1). A
// zero-length segment leaves t at 0 and gives the distance to its single point, which draws a
// round dot.
double distanceToSegment(double px, double py, const Segment& s) {
    const double dx = s.b.x - s.a.x;
    const double dy = s.b.y - s.a.y;
    const double lengthSquared = dx * dx + dy * dy;
    double t = 0;
    if (lengthSquared > 0) {
        t = std::clamp(((px - s.a.x) * dx + (py - s.a.y) * dy) / lengthSquared, 0.0, 1.0);
    }
    return std::hypot(px - (s.a.x + t * dx), py - (s.a.y + t * dy));
}

// Clips a segment to a box (Liang-Barsky); false when nothing of it is inside.
bool clip(Segment& s, const Box& box) {
    // t0 and t1 bound the part of the segment that remains. Each edge raises t0 where the segment
    // enters it, or lowers t1 where it leaves it.
    double t0 = 0;
    double t1 = 1;
    const double dx = s.b.x - s.a.x;
    const double dy = s.b.y - s.a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s.a.x - box.x0, box.x1 - s.a.x, s.a.y - box.y0, box.y1 - s.a.y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it lies wholly outside when its start is beyond
        // the edge, and otherwise this edge cuts nothing.
        if (p[i] == 0) {
            if (q[i] < 0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return false;
        }
    }
    // Both new ends are computed from the old start, so it is copied before s.a is overwritten.
    const Point2 a = s.a;
    s.a = {a.x + t0 * dx, a.y + t0 * dy};
    s.b = {a.x + t1 * dx, a.y + t1 * dy};
    return true;
}

// Only the shape's coordinates are scaled. The cross arms are added after scaling, so markers keep
// their 6-pixel size at any scale.
std::vector<Segment> segmentsOf(const Shape& shape, double scale) {
    std::vector<Segment> segments;
    auto scaled = [scale](Point2 p) { return Point2{p.x * scale, p.y * scale}; };
    for (const Polyline& line : shape.lines) {
        const std::size_t n = line.points.size();
        for (std::size_t i = 0; i + 1 < n; ++i) {
            segments.push_back({scaled(line.points[i]), scaled(line.points[i + 1])});
        }
        if (line.closed && n > 2) {
            segments.push_back({scaled(line.points[n - 1]), scaled(line.points[0])});
        }
        // A single-point line becomes a zero-length segment, drawn as a dot.
        if (n == 1) {
            segments.push_back({scaled(line.points[0]), scaled(line.points[0])});
        }
    }
    for (const Point2& p : shape.points) {
        const Point2 c = scaled(p);
        segments.push_back({{c.x - kCrossArm, c.y}, {c.x + kCrossArm, c.y}});
        segments.push_back({{c.x, c.y - kCrossArm}, {c.x, c.y + kCrossArm}});
    }
    return segments;
}

// Because alpha lies in 0..1, the result stays between under and over, so the cast cannot
// overflow. For example, under 200, over 0 and alpha 0.6 give 80.
uint8_t blend(uint8_t under, uint8_t over, double alpha) {
    return static_cast<uint8_t>(std::lround(under + (over - under) * alpha));
}

}  // namespace

imaging::DisplayFrame toRgb(const imaging::DisplayFrame& frame) {
    if (frame.channels == 3) {
        return frame;
    }
    imaging::DisplayFrame rgb;
    rgb.rows = frame.rows;
    rgb.columns = frame.columns;
    rgb.channels = 3;
    rgb.pixels.resize(frame.pixels.size() * 3);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        rgb.pixels[3 * i] = rgb.pixels[3 * i + 1] = rgb.pixels[3 * i + 2] = frame.pixels[i];
    }
    return rgb;
}

void drawShape(imaging::DisplayFrame& rgb, const Shape& shape, Rgb colour, double scale) {
    // A frame that is not RGB, or whose buffer is not rows × columns × 3 bytes, is left untouched.
    if (rgb.channels != 3 || rgb.rows == 0 || rgb.columns == 0 ||
        rgb.pixels.size() != static_cast<std::size_t>(rgb.rows) * rgb.columns * 3) {
        return;
    }
    // Clipping keeps segments with far-out coordinates from being walked sample by sample. The
    // reach margin still lets lines just outside the edges draw their halo.
    const Box frameBox{-kReach, -kReach, rgb.columns + kReach, rgb.rows + kReach};
    std::vector<Segment> segments;
    for (Segment s : segmentsOf(shape, scale)) {
        if (clip(s, frameBox)) {
            segments.push_back(s);
        }
    }
    if (segments.empty()) {
        return;
    }
    // Pixels the shape can touch: its bounds, widened by the reach, within the frame.
    Box bounds{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const Segment& s : segments) {
        bounds.x0 = std::min({bounds.x0, s.a.x, s.b.x});
        bounds.y0 = std::min({bounds.y0, s.a.y, s.b.y});
        bounds.x1 = std::max({bounds.x1, s.a.x, s.b.x});
        bounds.y1 = std::max({bounds.y1, s.a.y, s.b.y});
    }
    const auto left = static_cast<int64_t>(std::max(0.0, std::floor(bounds.x0 - kReach)));
    const auto top = static_cast<int64_t>(std::max(0.0, std::floor(bounds.y0 - kReach)));
    const auto right = std::min<int64_t>(rgb.columns, static_cast<int64_t>(std::ceil(bounds.x1 + kReach)));
    const auto bottom = std::min<int64_t>(rgb.rows, static_cast<int64_t>(std::ceil(bounds.y1 + kReach)));
    if (right <= left || bottom <= top) {
        return;
    }
    const int64_t width = right - left;
    std::vector<uint8_t> nearest(static_cast<std::size_t>(width * (bottom - top)), kFar);

    // Walk each segment in half-pixel steps and measure the exact distance of the pixel
    // centres around each step to the segment.
    std::size_t samples = 0;
    // Each point of a segment is at most a quarter pixel from a sample. A pixel centre within 2.5
    // of the segment is therefore within 2.75 of some sample, which this window of 4 covers.
    const auto window = static_cast<int64_t>(std::ceil(kReach)) + 1;
    for (const Segment& s : segments) {
        const double length = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
        // Samples are at most half a pixel apart, with both ends included. A segment of length 10
        // gives 21 samples; a zero-length one gives 1.
        const auto steps = static_cast<std::size_t>(std::ceil(length * 2)) + 1;
        samples += steps;
        // Past the cap, this segment and all later ones are skipped. Pixels already measured are
        // still painted.
        if (samples > kMaxSamples) {
            break;
        }
        for (std::size_t k = 0; k < steps; ++k) {
            const double t = steps == 1 ? 0.0 : static_cast<double>(k) / static_cast<double>(steps - 1);
            const double cx = s.a.x + (s.b.x - s.a.x) * t;
            const double cy = s.a.y + (s.b.y - s.a.y) * t;
            const int64_t x0 = std::max(left, static_cast<int64_t>(std::floor(cx)) - window);
            const int64_t x1 = std::min(right, static_cast<int64_t>(std::floor(cx)) + window + 1);
            const int64_t y0 = std::max(top, static_cast<int64_t>(std::floor(cy)) - window);
            const int64_t y1 = std::min(bottom, static_cast<int64_t>(std::floor(cy)) + window + 1);
            for (int64_t y = y0; y < y1; ++y) {
                for (int64_t x = x0; x < x1; ++x) {
                    const double d = distanceToSegment(x + 0.5, y + 0.5, s);
                    if (d < kReach) {
                        uint8_t& cell = nearest[static_cast<std::size_t>((y - top) * width + (x - left))];
                        // Keeping the minimum means each pixel is blended once, by its nearest
                        // line, so crossings do not darken twice.
                        cell = std::min<uint8_t>(cell, static_cast<uint8_t>(std::lround(d * kUnitsPerPixel)));
                    }
                }
            }
        }
    }

    for (int64_t y = top; y < bottom; ++y) {
        for (int64_t x = left; x < right; ++x) {
            const uint8_t cell = nearest[static_cast<std::size_t>((y - top) * width + (x - left))];
            if (cell == kFar) {
                continue;
            }
            const double d = cell / kUnitsPerPixel;
            // The halo is 0.6 up to d = 1.5 and fades to 0 at 2.5; the line is 1 up to d = 0.5 and
            // fades to 0 at 1.5. At d = 1, a gray of 200 darkens to 80, then moves halfway to 255,
            // which rounds to 168.
            const double halo = kHaloOpacity * std::clamp(kHaloReach + 0.5 - d, 0.0, 1.0);
            const double line = std::clamp(kLineHalfWidth + 0.5 - d, 0.0, 1.0);
            uint8_t* p = rgb.pixels.data() + (static_cast<std::size_t>(y) * rgb.columns + static_cast<std::size_t>(x)) * 3;
            const uint8_t target[3] = {colour.r, colour.g, colour.b};
            const uint8_t dark[3] = {kHaloColour.r, kHaloColour.g, kHaloColour.b};
            for (int k = 0; k < 3; ++k) {
                p[k] = blend(blend(p[k], dark[k], halo), target[k], line);
            }
        }
    }
}

}  // namespace tarvex::reportimages
