// The parts of a report that show pictures: IMAGE items, spatial coordinates (SCOORD with
// the image they were selected from, SCOORD3D with their frame of reference) and, in a key
// object selection, its selected images; plus every image the report names, for placing
// 3D regions.
//
// Items are named by their position in the content tree, as the report stylesheet names them:
// the document is "1", the third item of its content "1.3", the first item below that
// "1.3.1". Read through the toolkit's data set view; nothing here decodes pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reportimages/graphic.h"

namespace dcm {
class DataSetView;
}

namespace tarvex::reportimages {

struct ImageReference {
    std::string sopClassUid;
    std::string sopInstanceUid;
    std::vector<uint32_t> frames;  // 1-based, as the report lists them; empty: no frame named
};

enum class ItemKind {
    Image,     // an IMAGE item (or a selected image of a key object selection)
    Region,    // SCOORD: a graphic on the image it was selected from
    Region3D,  // SCOORD3D: a graphic in patient coordinates
};

struct PictureItem {
    std::string path;  // "1.2.3"
    ItemKind kind = ItemKind::Image;
    // The name shown beside the picture: the measurement a region belongs to (its parent's
    // concept name), else the item's own concept name.
    std::string label;
    std::optional<ImageReference> image;  // Image; Region: the image it was selected from
    std::optional<GraphicType> graphicType;
    std::vector<double> graphicData;  // Region: x, y pairs; Region3D: x, y, z triples (mm)
    std::string frameOfReferenceUid;  // Region3D
    std::string problem;  // why the item cannot be drawn as the report stands
};

struct ReportContent {
    std::vector<PictureItem> items;  // in document order
    // Every image the report names (its items and its evidence sequences), each once, in
    // the order named: the candidates for 3D regions.
    std::vector<ImageReference> namedImages;
    bool keyObjectSelection = false;

    // The item at path, or nullptr.
    [[nodiscard]] const PictureItem* item(std::string_view path) const;
};

[[nodiscard]] ReportContent collectPictureItems(const dcm::DataSetView& report);

}  // namespace tarvex::reportimages
