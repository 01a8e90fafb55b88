// The content tree of a structured report as an outline: containers, then items with their
// value in short ("Length 12.3 mm"), each with the path the report page gives its anchor
// ("1.2.3" is the anchor "item-1.2.3": the root is 1, a child is its parent's path, a dot and
// its 1-based place in the parent's Content Sequence).
//
// No Qt here: the outline dock shows it, the comparison of two versions reads it, the tests
// check it without a window.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dcm {
class DataSetView;
}

namespace tarvex::documents {

struct OutlineEntry {
    std::string path;       // "1.2.3"
    std::string valueType;  // "CONTAINER", "NUM", ... ("" when the item does not say)
    std::string relationship;  // "CONTAINS", "HAS CONCEPT MOD", ... ("" for the root)
    std::string name;       // the concept name's meaning ("" when there is none)
    std::string value;      // the value in short: "12.3 mm", "Lung", "CT image" ("" for a container)
    std::vector<OutlineEntry> children;

    // "Length 12.3 mm", "Finding Site: Lung", "Findings".
    [[nodiscard]] std::string label() const;
    // The anchor the report page gives the item.
    [[nodiscard]] std::string anchor() const { return "item-" + path; }
};

struct ContentOutline {
    OutlineEntry root;       // the document's own container (path "1")
    std::size_t items = 0;   // entries below the root
    bool truncated = false;  // more items than the outline keeps (see buildOutline)
};

// The outline of a data set's content tree. At most maxItems entries are kept, so that a
// hostile file cannot make the window build millions of rows.
[[nodiscard]] ContentOutline buildOutline(const dcm::DataSetView& dataSet,
                                          std::size_t maxItems = 200000);

// How many levels below the root to show unfolded: as many as keep the shown entries near
// visibleEntries (at least one level; every level when the tree is small).
[[nodiscard]] int expandDepth(const ContentOutline& outline, std::size_t visibleEntries = 60);

// Entries in document order (pre-order, the root first).
[[nodiscard]] std::vector<const OutlineEntry*> flatten(const ContentOutline& outline);

}  // namespace tarvex::documents
