// Where a report item's picture comes from: the file and frame of the image it refers to, and
// its graphic in that frame's pixel coordinates.
//
// A 3D region is placed on a frame of an image the report names that shares its frame of
// reference and whose plane holds every point of it, within half the slice thickness (0.5 mm
// when the image gives none); of several, the nearest. Its points are projected onto that
// plane along the plane's normal, and it counts as projected when any point lies more than
// 0.001 mm off the plane.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instances/instance_index.h"
#include "reportimages/graphic.h"
#include "reportimages/report_items.h"

namespace tarvex::reportimages {

struct Placement {
    std::string sopInstanceUid;
    std::string file;
    std::shared_ptr<const instances::InstanceHeader> header;
    uint32_t frame = 0;          // 0-based
    std::optional<Shape> shape;  // in the frame's pixel coordinates; none for a plain image
    bool projected = false;
    double distance = 0;  // mm: the farthest point of a 3D region from the frame's plane
};

struct Placed {
    std::optional<Placement> placement;
    // Without a placement: why there is no picture ("Image not found: SOP Instance UID ...,
    // searched ..."). With one: why its graphic is not drawn, when it is not.
    std::string problem;
};

// frame: 1-based as the report counts frames; nullopt takes the item's first listed frame,
// else the first frame.
[[nodiscard]] Placed place(const PictureItem& item, std::optional<uint32_t> frame,
                           const ReportContent& content, const instances::InstanceIndex& index);

// The message for an instance the index does not hold (or holds only as a broken record).
[[nodiscard]] std::string notFoundMessage(const std::string& sopInstanceUid,
                                          const instances::InstanceIndex& index,
                                          const std::string& detail = {});

// Everything a report draws on one frame.
struct Drawing {
    std::string itemPath;
    std::string label;
    Shape shape;
    bool projected = false;
};

struct FramePicture {
    std::string sopInstanceUid;
    std::string file;
    uint32_t frame = 0;    // 0-based
    uint32_t frames = 1;   // of the image
    std::vector<Drawing> drawings;
};

struct ReportFrames {
    std::vector<FramePicture> frames;   // each referenced frame found, in the order named
    std::vector<std::string> problems;  // references that give no picture, one line each
};

// Every frame the report refers to (an image reference that names no frame of a multi-frame
// image refers to all of its frames), with every graphic of the report drawn on it.
[[nodiscard]] ReportFrames framesOfReport(const ReportContent& content,
                                          const instances::InstanceIndex& index);

}  // namespace tarvex::reportimages
