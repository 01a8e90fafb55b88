// How the root's content items are grouped into runs that are transformed on their own.
//
// A run is cut between two root content items only where no by-reference item on one side
// points at an item on the other: a by-reference link names its target's concept, which the
// transform finds only inside its own run. Reports whose references a run cannot hold (one
// pointing at the root itself, or made from an item the frame keeps whole) go whole.
#pragma once

#include <cstddef>
#include <vector>

#include "dcm/dcm_api.h"

namespace tarvex::pages {

struct ItemRun {
    std::size_t first = 0;  // index of the first root content item (0-based)
    std::size_t count = 0;
};

// Whether the report holds measurement groups as the stylesheet finds them (a CONTAINER named
// "Measurement Group", code value 125007, at content levels 1 to 3): the frame then knows before
// any run whether the table above the items shows. Unsure when a value's padding or bytes leave
// open what the stylesheet will read.
enum class Presence { None, Some, Unsure };

struct RunPlan {
    std::size_t contentItems = 0;  // at every level below the root
    bool mustBeWhole = false;      // references that no run can hold
    std::vector<ItemRun> runs;     // cover every root content item, in order
    Presence measurementGroups = Presence::None;
};

// Reads the list without changing it. firstRunItems and runItems: content items (at every
// level) that the first run and each later one should hold at least.
[[nodiscard]] RunPlan planRuns(const DCMHandle* list, std::size_t firstRunItems,
                               std::size_t runItems);

// Relationship types whose root content items the frame holds whole.
[[nodiscard]] bool frameKeepsWhole(const char* relationship, std::size_t length);

}  // namespace tarvex::pages
