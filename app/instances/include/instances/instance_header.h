// What the instance index keeps of one DICOM file: which instance it is, its size in frames and
// pixels, and where each frame lies in the patient, so that a region given in patient
// coordinates can be placed on the frame whose plane holds it.
//
// Only the header is read: the pixels stay in the file. Reading needs the toolkit's lookup
// callback (files in implicit VR take their VRs from it).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dcm {
class DataSetView;
}

namespace tarvex::instances {

using Vector3 = std::array<double, 3>;

// Where one frame lies, in patient coordinates (mm): the centre of its first pixel, the unit
// directions of its rows (increasing column) and columns (increasing row), the distances
// between pixel centres, and the slice thickness (0 when the file does not give one).
struct FramePlane {
    Vector3 position{};
    Vector3 rowDirection{};
    Vector3 columnDirection{};
    double rowSpacing = 0;     // between the centres of adjacent rows
    double columnSpacing = 0;  // between the centres of adjacent columns
    double thickness = 0;
};

struct InstanceHeader {
    std::string sopInstanceUid;
    std::string sopClassUid;
    std::string frameOfReferenceUid;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t frames = 0;  // Number of Frames; 1 for an image that does not say, 0 without pixels
    bool hasPixelData = false;
    // One plane per frame (enhanced images), or one plane for every frame; empty when the file
    // does not say where its frames lie.
    std::vector<FramePlane> planes;

    // The plane of frame index (0-based), or nullptr.
    [[nodiscard]] const FramePlane* plane(uint32_t index) const;
};

// The header of a data set: the instance's identity and geometry. Sequences of functional
// groups (shared and per frame) are read the way enhanced images give them, the classic
// attributes otherwise.
[[nodiscard]] InstanceHeader headerOf(const dcm::DataSetView& dataSet);

struct HeaderRead {
    std::optional<InstanceHeader> header;  // set when the file is DICOM with a SOP Instance UID
    std::string error;                     // otherwise why not
};

// Reads the header of the DICOM file at path.
[[nodiscard]] HeaderRead readInstanceHeader(const std::string& path);

}  // namespace tarvex::instances
