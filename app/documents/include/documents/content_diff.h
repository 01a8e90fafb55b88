// What changed between two versions of a report: the content items added, removed or changed,
// found by matching each container's items in order by value type and concept name (an item
// put in or taken out does not make every later one a change).
#pragma once

#include <string>
#include <vector>

#include "documents/content_outline.h"

namespace tarvex::documents {

struct ContentChange {
    enum class Kind { Added, Removed, Changed };
    Kind kind = Kind::Changed;
    std::string olderPath;  // the item in the older version ("" when added)
    std::string newerPath;  // the item in the newer version ("" when removed)
    std::string before;     // the older item's label ("" when added)
    std::string after;      // the newer item's label ("" when removed)
};

// The changes from older to newer, in document order of the newer version (removed items
// where they stood). An added or removed item is one change; its children are not listed.
[[nodiscard]] std::vector<ContentChange> compareOutlines(const ContentOutline& older,
                                                         const ContentOutline& newer);

}  // namespace tarvex::documents
