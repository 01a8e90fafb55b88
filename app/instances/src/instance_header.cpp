/*
 * Reads one DICOM file's header through the toolkit and takes from it the identifiers, image size,
 * frame count and the geometry of each frame. Geometry is gathered as PlaneParts at three levels:
 * the top-level data set, the first shared functional group item, and each per-frame item. over()
 * fills a narrower level's missing parts from the wider one. planeOf turns complete parts into a
 * FramePlane, and planesOf yields either one plane per per-frame item or a single plane that
 * serves every frame. A file whose header has no SOP Instance UID is reported as an error instead
 * of a header.
 */
#include "instances/instance_header.h"

#include <cmath>
#include <string_view>

#include "dcm/dataset_view.h"
#include "instances/list_handle.h"

namespace tarvex::instances {

namespace {

constexpr uint32_t kSopClassUid = 0x00080016;
constexpr uint32_t kSopInstanceUid = 0x00080018;
constexpr uint32_t kSliceThickness = 0x00180050;
constexpr uint32_t kSpacingBetweenSlices = 0x00180088;
constexpr uint32_t kImagePosition = 0x00200032;
constexpr uint32_t kImageOrientation = 0x00200037;
constexpr uint32_t kFrameOfReferenceUid = 0x00200052;
constexpr uint32_t kPlanePositionSequence = 0x00209113;
constexpr uint32_t kPlaneOrientationSequence = 0x00209116;
constexpr uint32_t kNumberOfFrames = 0x00280008;
constexpr uint32_t kRows = 0x00280010;
constexpr uint32_t kColumns = 0x00280011;
constexpr uint32_t kPixelSpacing = 0x00280030;
constexpr uint32_t kPixelMeasuresSequence = 0x00289110;
constexpr uint32_t kSharedFunctionalGroups = 0x52009229;
constexpr uint32_t kPerFrameFunctionalGroups = 0x52009230;
constexpr uint32_t kFloatPixelData = 0x7FE00008;
constexpr uint32_t kDoubleFloatPixelData = 0x7FE00009;
constexpr uint32_t kPixelData = 0x7FE00010;

// The parts of a plane a data set (or one functional group item) gives; each part may be
// missing and is then taken from a wider level.
struct PlaneParts {
    std::optional<Vector3> position;
    std::optional<std::array<Vector3, 2>> orientation;
    std::optional<std::array<double, 2>> spacing;  // between rows, between columns
    std::optional<double> thickness;
};

// All N values must be present and finite, and one bad value drops the whole attribute: a position
// with only two numbers gives nullopt.
template <std::size_t N>
std::optional<std::array<double, N>> numbers(const dcm::DataSetView& set, uint32_t tag) {
    const dcm::ElementView* e = set.find(tag);
    if (e == nullptr) {
        return std::nullopt;
    }
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const std::optional<double> v = e->number(i);
        if (!v || !std::isfinite(*v)) {
            return std::nullopt;
        }
        out[i] = *v;
    }
    return out;
}

// Scales a direction to length one, e.g. (3,4,0) becomes (0.6,0.8,0); a tiny, zero or NaN length
// is refused, since the negated comparison is also true for NaN.
std::optional<Vector3> unit(const Vector3& v) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 1e-6)) {
        return std::nullopt;
    }
    return Vector3{v[0] / length, v[1] / length, v[2] / length};
}

// The first item of a sequence at tag, or nullopt.
std::optional<dcm::DataSetView> firstItem(const dcm::DataSetView& set, uint32_t tag) {
    const dcm::ElementView* e = set.find(tag);
    return e != nullptr ? e->item(0) : std::nullopt;
}

void readPlaneAttributes(const dcm::DataSetView& set, PlaneParts& parts) {
    if (auto p = numbers<3>(set, kImagePosition)) {
        parts.position = *p;
    }
    // Both the row and the column direction must scale to unit length, or the attribute is treated
    // as absent and the wider level's orientation stays in force.
    if (auto o = numbers<6>(set, kImageOrientation)) {
        const auto row = unit({(*o)[0], (*o)[1], (*o)[2]});
        const auto column = unit({(*o)[3], (*o)[4], (*o)[5]});
        if (row && column) {
            parts.orientation = std::array<Vector3, 2>{*row, *column};
        }
    }
    // Row spacing comes first, then column spacing; both must be positive.
    if (auto s = numbers<2>(set, kPixelSpacing); s && (*s)[0] > 0 && (*s)[1] > 0) {
        parts.spacing = *s;
    }
    const std::optional<double> thickness = set.number(kSliceThickness);
    const std::optional<double> between = set.number(kSpacingBetweenSlices);
    // Slice Thickness is preferred, and Spacing Between Slices stands in only when thickness is
    // missing, not finite or not positive.
    if (thickness && std::isfinite(*thickness) && *thickness > 0) {
        parts.thickness = *thickness;
    } else if (between && std::isfinite(*between) && *between > 0) {
        parts.thickness = *between;
    }
}

// One functional group item: the plane position, orientation and pixel measures in it.
PlaneParts groupParts(const dcm::DataSetView& group) {
    PlaneParts parts;
    // All three sequences feed one PlaneParts, and every attribute is looked for in each item, so
    // a later sequence replaces a value an earlier one set.
    for (const uint32_t tag :
         {kPlanePositionSequence, kPlaneOrientationSequence, kPixelMeasuresSequence}) {
        if (auto item = firstItem(group, tag)) {
            readPlaneAttributes(*item, parts);
        }
    }
    return parts;
}

// narrow is taken by value and returned, so its own parts win and only its gaps take the wide
// values.
PlaneParts over(PlaneParts narrow, const PlaneParts& wide) {
    if (!narrow.position) {
        narrow.position = wide.position;
    }
    if (!narrow.orientation) {
        narrow.orientation = wide.orientation;
    }
    if (!narrow.spacing) {
        narrow.spacing = wide.spacing;
    }
    if (!narrow.thickness) {
        narrow.thickness = wide.thickness;
    }
    return narrow;
}

std::optional<FramePlane> planeOf(const PlaneParts& parts) {
    // Position, orientation and spacing are required; a missing thickness becomes 0.
    if (!parts.position || !parts.orientation || !parts.spacing) {
        return std::nullopt;
    }
    FramePlane plane;
    plane.position = *parts.position;
    plane.rowDirection = (*parts.orientation)[0];
    plane.columnDirection = (*parts.orientation)[1];
    plane.rowSpacing = (*parts.spacing)[0];
    plane.columnSpacing = (*parts.spacing)[1];
    plane.thickness = parts.thickness.value_or(0.0);
    return plane;
}

uint32_t countOf(const dcm::DataSetView& set, uint32_t tag) {
    const std::optional<int64_t> v = set.integer(tag);
    // Missing, non-positive or out-of-range values give 0.
    return v && *v > 0 && *v <= INT32_MAX ? static_cast<uint32_t>(*v) : 0;
}

std::vector<FramePlane> planesOf(const dcm::DataSetView& set, uint32_t frames) {
    PlaneParts top;
    readPlaneAttributes(set, top);
    // Without a shared group item, the top level alone serves as the shared level.
    PlaneParts shared = top;
    if (auto item = firstItem(set, kSharedFunctionalGroups)) {
        shared = over(groupParts(*item), top);
    }
    std::vector<FramePlane> planes;
    const dcm::ElementView* perFrame = set.find(kPerFrameFunctionalGroups);
    const std::size_t items = perFrame != nullptr ? perFrame->itemCount() : 0;
    if (items > 0) {
        // No more planes than frames, nor than items the file holds.
        const std::size_t n = std::min<std::size_t>(items, std::max<uint32_t>(frames, 1));
        planes.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::optional<dcm::DataSetView> group = perFrame->item(i);
            const std::optional<FramePlane> plane =
                planeOf(group ? over(groupParts(*group), shared) : shared);
            if (!plane) {
                return {};  // frames without a place: none is trusted
            }
            planes.push_back(*plane);
        }
        return planes;
    }
    // Without per-frame items there is at most one plane, built from the shared and top-level
    // parts.
    if (auto plane = planeOf(shared)) {
        planes.push_back(*plane);
    }
    return planes;
}

}  // namespace

// A single plane serves every frame index; otherwise the index must name a listed plane, and an
// empty list gives null.
const FramePlane* InstanceHeader::plane(uint32_t index) const {
    if (planes.size() == 1) {
        return &planes.front();
    }
    return index < planes.size() ? &planes[index] : nullptr;
}

InstanceHeader headerOf(const dcm::DataSetView& set) {
    InstanceHeader header;
    header.sopInstanceUid = std::string(set.text(kSopInstanceUid));
    header.sopClassUid = std::string(set.text(kSopClassUid));
    header.frameOfReferenceUid = std::string(set.text(kFrameOfReferenceUid));
    // Any one of the three pixel data elements counts as pixel data.
    header.hasPixelData = set.find(kPixelData) != nullptr || set.find(kFloatPixelData) != nullptr ||
                          set.find(kDoubleFloatPixelData) != nullptr;
    header.rows = countOf(set, kRows);
    header.columns = countOf(set, kColumns);
    // frames is only set when pixel data is present, and a missing or zero Number of Frames then
    // means one frame.
    if (header.hasPixelData) {
        header.frames = std::max<uint32_t>(countOf(set, kNumberOfFrames), 1);
    }
    header.planes = planesOf(set, header.frames);
    return header;
}

HeaderRead readInstanceHeader(const std::string& path) {
    HeaderRead read;
    ListHandle list;
    // An incomplete file still gives a header from what was read before its end.
    const DCMStatus status = DCM_ReadFile(path.c_str(), list.get());
    if (!readSomething(status, list)) {
        read.error = statusText(status);
        return read;
    }
    const std::optional<dcm::DataSetView> set = dcm::DataSetView::FromHandle(list.get());
    if (!set) {
        read.error = "no data set";
        return read;
    }
    InstanceHeader header = headerOf(*set);
    // The UID is what the index looks instances up by, so a header without one is refused.
    if (header.sopInstanceUid.empty()) {
        read.error = "no SOP Instance UID";
        return read;
    }
    read.header = std::move(header);
    return read;
}

}  // namespace tarvex::instances
