/*
 * Decides which image and frame each picture item of a report is drawn on, and where in pixel
 * coordinates. Image items and 2D regions go to the image they reference, with the frame number
 * checked against the image's frame count. A 3D region goes to the frame plane closest to all of
 * its points, searched across the images the report names in the same frame of reference and
 * accepted only within half the slice thickness; its points are then projected into that plane.
 * framesOfReport runs this for every item and frame, groups drawings by image and frame in order
 * of first appearance, and lists each distinct problem once.
 */
#include "reportimages/placement.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace tarvex::reportimages {

namespace {

using instances::FramePlane;
using instances::Vector3;

// A 3D region counts as lying in a plane when no point is farther from it than this (mm):
// well below what a report's single-precision coordinates can tell apart at patient scale.
constexpr double kInPlane = 0.001;
// Half the slice thickness assumed for an image that gives none (mm).
constexpr double kDefaultHalfThickness = 0.5;
// A reference that names no frame of a multi-frame image refers to all of them; a damaged
// Number of Frames can claim billions, so no more than these are taken.
constexpr uint32_t kMaxFramesPerReference = 10000;

double dot(const Vector3& a, const Vector3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector3 minus(const Vector3& a, const Vector3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Takes the cross product of the row and column directions, scaled to unit length. If the
// directions are parallel or zero, the zero vector is kept, and every distance measured against it
// is 0.
Vector3 normalOf(const FramePlane& plane) {
    const Vector3& r = plane.rowDirection;
    const Vector3& c = plane.columnDirection;
    Vector3 n{r[1] * c[2] - r[2] * c[1], r[2] * c[0] - r[0] * c[2], r[0] * c[1] - r[1] * c[0]};
    const double length = std::sqrt(dot(n, n));
    if (length > 0) {
        n = {n[0] / length, n[1] / length, n[2] / length};
    }
    return n;
}

// A trailing odd value is dropped, so five values give two points. pictureOf has already flagged
// counts that are not whole pairs.
std::vector<Point2> pairsOf(const std::vector<double>& data) {
    std::vector<Point2> points;
    points.reserve(data.size() / 2);
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        points.push_back({data[i], data[i + 1]});
    }
    return points;
}

std::vector<Vector3> triplesOf(const std::vector<double>& data) {
    std::vector<Vector3> points;
    points.reserve(data.size() / 3);
    for (std::size_t i = 0; i + 2 < data.size(); i += 3) {
        points.push_back({data[i], data[i + 1], data[i + 2]});
    }
    return points;
}

// The farthest any point lies from the plane (mm); infinity for a non-finite point.
double farthest(const std::vector<Vector3>& points, const FramePlane& plane) {
    const Vector3 normal = normalOf(plane);
    double worst = 0;
    for (const Vector3& p : points) {
        const double d = std::fabs(dot(minus(p, plane.position), normal));
        // Once a non-finite distance appears, worst stays infinite, because later max calls keep
        // INFINITY. An empty list gives 0.
        worst = std::isfinite(d) ? std::max(worst, d) : INFINITY;
    }
    return worst;
}

// The point's pixel coordinates in the plane (the normal part dropped).
Point2 project(const Vector3& p, const FramePlane& plane) {
    const Vector3 d = minus(p, plane.position);
    // Displacement along the row direction, divided by columnSpacing, gives x; displacement along
    // the column direction, divided by rowSpacing, gives y. Adding 0.5 puts the plane position at
    // (0.5, 0.5). For example, 10 mm along the row at 0.5 mm spacing gives x = 20.5.
    return {dot(d, plane.rowDirection) / plane.columnSpacing + 0.5,
            dot(d, plane.columnDirection) / plane.rowSpacing + 0.5};
}

std::string frameCount(uint32_t frames) {
    return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

std::string formatMm(double mm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f mm", mm);
    return text;
}

// A frame plane considered for a 3D region. frame is the 0-based plane index within the image's
// header.
struct Candidate {
    instances::Located located;
    std::string uid;
    uint32_t frame = 0;
    double distance = INFINITY;
};

Placed placeRegion3D(const PictureItem& item, const ReportContent& content,
                     const instances::InstanceIndex& index) {
    // A region already flagged when it was collected is not placed at all.
    if (!item.problem.empty()) {
        return {std::nullopt, "Cannot draw this region: " + item.problem};
    }
    const std::vector<Vector3> points = triplesOf(item.graphicData);
    std::optional<Candidate> best;
    std::optional<Candidate> nearest;
    // Only images the report names are searched, and of those only images whose header shares the
    // region's frame of reference.
    for (const ImageReference& ref : content.namedImages) {
        const std::optional<instances::Located> found = index.find(ref.sopInstanceUid);
        if (!found || !found->header ||
            found->header->frameOfReferenceUid != item.frameOfReferenceUid) {
            continue;
        }
        const instances::InstanceHeader& h = *found->header;
        // Every plane is tried. nearest keeps the closest plane at any distance so a miss can be
        // explained, and best keeps the closest within the allowed distance. Because both
        // comparisons use strict less-than, a tie keeps the earlier plane. A 3 mm slice allows 1.5
        // mm, and a slice with no thickness allows 0.5 mm.
        for (uint32_t f = 0; f < h.planes.size(); ++f) {
            const FramePlane& plane = h.planes[f];
            const double distance = farthest(points, plane);
            const double allowed = plane.thickness > 0 ? plane.thickness / 2 : kDefaultHalfThickness;
            Candidate candidate{*found, ref.sopInstanceUid, f, distance};
            if (!nearest || distance < nearest->distance) {
                nearest = candidate;
            }
            if (distance <= allowed && (!best || distance < best->distance)) {
                best = candidate;
            }
        }
    }
    if (!best) {
        std::string problem = "No image the report names in frame of reference " +
                              item.frameOfReferenceUid + " holds this region";
        // A non-finite nearest distance, such as one from unreadable coordinates, is left out of
        // the message.
        if (nearest && std::isfinite(nearest->distance)) {
            problem += " (the nearest, " + nearest->uid + " frame " +
                       std::to_string(nearest->frame + 1) + ", lies " +
                       formatMm(nearest->distance) + " from it)";
        }
        return {std::nullopt, problem + "; searched " + index.searchedText()};
    }
    const FramePlane& plane = best->located.header->planes[best->frame];
    std::vector<Point2> flat;
    flat.reserve(points.size());
    for (const Vector3& p : points) {
        flat.push_back(project(p, plane));
    }
    Placed placed;
    Placement& placement = placed.placement.emplace();
    placement.sopInstanceUid = best->uid;
    placement.file = best->located.path;
    placement.header = best->located.header;
    placement.frame = best->frame;
    // A region lying farther than kInPlane from the chosen plane, though within half the
    // thickness, is marked as projected, meaning it is drawn flattened onto that plane.
    placement.projected = best->distance > kInPlane;
    placement.distance = best->distance;
    placement.shape = shapeOf(*item.graphicType, flat, placed.problem);
    return placed;
}

Placed placeOnImage(const PictureItem& item, std::optional<uint32_t> frame,
                    const instances::InstanceIndex& index) {
    // Without a referenced image there is nothing to place on, and item.problem explains why.
    if (!item.image) {
        return {std::nullopt, "Cannot draw this region: " + item.problem};
    }
    const ImageReference& ref = *item.image;
    const std::optional<instances::Located> found = index.find(ref.sopInstanceUid);
    if (!found || !found->header) {
        return {std::nullopt,
                notFoundMessage(ref.sopInstanceUid, index, found ? found->error : std::string())};
    }
    // A header reporting 0 frames is treated as a single-frame image.
    const uint32_t frames = std::max<uint32_t>(found->header->frames, 1);
    // The caller's frame wins, then the reference's first listed frame, then frame 1. These
    // numbers are 1-based; placement.frame below stores them 0-based.
    const uint32_t number = frame ? *frame : (ref.frames.empty() ? 1 : ref.frames.front());
    if (number < 1 || number > frames) {
        return {std::nullopt, "Frame " + std::to_string(number) + " is not in image " +
                                  ref.sopInstanceUid + ", which has " + frameCount(frames)};
    }
    Placed placed;
    Placement& placement = placed.placement.emplace();
    placement.sopInstanceUid = ref.sopInstanceUid;
    placement.file = found->path;
    placement.header = found->header;
    placement.frame = number - 1;
    // Only a 2D region carries a shape. An Image item places the picture alone.
    if (item.kind == ItemKind::Region) {
        // A flawed region is still placed, so its image appears together with the message, just
        // without the drawing.
        if (!item.problem.empty()) {
            placed.problem = "The region is not drawn: " + item.problem;
        } else {
            placement.shape = shapeOf(*item.graphicType, pairsOf(item.graphicData), placed.problem);
        }
    }
    return placed;
}

}  // namespace

std::string notFoundMessage(const std::string& uid, const instances::InstanceIndex& index,
                            const std::string& detail) {
    std::string text = "Image not found: SOP Instance UID " + uid + ", searched " +
                       index.searchedText();
    if (!detail.empty()) {
        text += "; " + detail;
    }
    return text;
}

Placed place(const PictureItem& item, std::optional<uint32_t> frame, const ReportContent& content,
             const instances::InstanceIndex& index) {
    return item.kind == ItemKind::Region3D ? placeRegion3D(item, content, index)
                                           : placeOnImage(item, frame, index);
}

ReportFrames framesOfReport(const ReportContent& content, const instances::InstanceIndex& index) {
    ReportFrames out;
    // Maps a pair of instance UID and 0-based frame to that frame's index in out.frames. All
    // drawings on one frame therefore share an entry, and frames keep the order in which they
    // first appear.
    std::map<std::pair<std::string, uint32_t>, std::size_t> byFrame;
    std::set<std::string> problemsSeen;
    auto problem = [&](const PictureItem& item, const std::string& text) {
        const std::string line = "item " + item.path + ": " + text;
        // Duplicates are removed by message text alone. The same problem arising from several
        // items or frames is listed once, under the path of the first item.
        if (problemsSeen.insert(text).second) {
            out.problems.push_back(line);
        }
    };
    auto add = [&](const PictureItem& item, const Placed& placed) {
        const Placement& p = *placed.placement;
        // try_emplace inserts only when the pair is new, and fresh tells whether a frame entry
        // must be added.
        auto [it, fresh] = byFrame.try_emplace({p.sopInstanceUid, p.frame}, out.frames.size());
        if (fresh) {
            out.frames.push_back({p.sopInstanceUid, p.file, p.frame,
                                  std::max<uint32_t>(p.header->frames, 1), {}});
        }
        if (p.shape) {
            out.frames[it->second].drawings.push_back({item.path, item.label, *p.shape, p.projected});
        }
        if (!placed.problem.empty()) {
            problem(item, placed.problem);
        }
    };
    for (const PictureItem& item : content.items) {
        // The default is one pass with no frame, which lets place choose one. A 3D region always
        // takes this single pass. Frames listed in the reference each get a pass, and a
        // multi-frame image referenced without frames expands to frames 1 to the frame count,
        // capped at kMaxFramesPerReference.
        std::vector<std::optional<uint32_t>> frames{std::nullopt};
        if (item.kind != ItemKind::Region3D && item.image) {
            const std::optional<instances::Located> found = index.find(item.image->sopInstanceUid);
            if (!item.image->frames.empty()) {
                frames.assign(item.image->frames.begin(), item.image->frames.end());
            } else if (found && found->header && found->header->frames > 1) {
                // No frame named: the reference is to every frame.
                frames.clear();
                const uint32_t all = std::min(found->header->frames, kMaxFramesPerReference);
                for (uint32_t f = 1; f <= all; ++f) {
                    frames.emplace_back(f);
                }
            }
        }
        for (const std::optional<uint32_t>& frame : frames) {
            const Placed placed = place(item, frame, content, index);
            // A successful placement may still carry a problem, which add reports alongside the
            // drawing.
            if (placed.placement) {
                add(item, placed);
            } else {
                problem(item, placed.problem);
            }
        }
    }
    return out;
}

}  // namespace tarvex::reportimages
