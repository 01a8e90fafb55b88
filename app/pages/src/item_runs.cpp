#include "item_runs.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "dcm/dataset_view.h"

namespace tarvex::pages {

namespace {

constexpr uint32_t kContentSequence = 0x0040A730;
constexpr uint32_t kRelationshipType = 0x0040A010;
constexpr uint32_t kReferencedItem = 0x0040DB73;
constexpr uint32_t kValueType = 0x0040A040;
constexpr uint32_t kConceptNameCodes = 0x0040A043;
constexpr uint32_t kCodeValue = 0x00080100;
constexpr std::string_view kMeasurementGroup = "125007";
constexpr int kMeasurementLevels = 3;

// text with its spaces as XPath's normalize-space leaves them.
std::string normalizedSpace(std::string_view text) {
    std::string out;
    bool space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            space = !out.empty();
        } else {
            out.append(space ? 1 : 0, ' ');
            out += c;
            space = false;
        }
    }
    return out;
}

// The relationship type of a content item, as the stylesheet compares it.
std::string relationshipOf(const dcm::DataSetView& item) {
    return normalizedSpace(item.text(kRelationshipType));
}

// The value bytes of tag as characters, exactly as they stand; nullopt when any byte is not
// printable ASCII (the converter may change it) or the element is absent.
std::optional<std::string_view> plainBytes(const dcm::DataSetView& item, uint32_t tag) {
    const dcm::ElementView* element = item.find(tag);
    if (element == nullptr) {
        return std::nullopt;
    }
    const auto bytes = element->bytes();
    for (const uint8_t b : bytes) {
        if (b < 0x20 || b > 0x7E) {
            return std::nullopt;
        }
    }
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Presence either(Presence a, Presence b) {
    if (a == Presence::Some || b == Presence::Some) {
        return Presence::Some;
    }
    return a == Presence::Unsure || b == Presence::Unsure ? Presence::Unsure : Presence::None;
}

// Whether the stylesheet reads item as a measurement group: its value type is CONTAINER once
// spaces are normalized, and a code of its concept name has the value 125007 exactly.
Presence measurementGroup(const dcm::DataSetView& item) {
    const std::optional<std::string_view> valueType = plainBytes(item, kValueType);
    if (!valueType) {
        return item.find(kValueType) == nullptr ? Presence::None : Presence::Unsure;
    }
    if (normalizedSpace(*valueType) != "CONTAINER") {
        return Presence::None;
    }
    const dcm::ElementView* names = item.find(kConceptNameCodes);
    if (names == nullptr || !names->isSequence()) {
        return Presence::None;
    }
    Presence found = Presence::None;
    for (std::size_t i = 0; i < names->itemCount(); ++i) {
        const std::optional<dcm::DataSetView> name = names->item(i);
        if (!name || name->find(kCodeValue) == nullptr) {
            continue;
        }
        const std::optional<std::string_view> value = plainBytes(*name, kCodeValue);
        if (value && *value == kMeasurementGroup) {
            return Presence::Some;
        }
        // Padding or odd bytes around the code: whether it matches depends on the conversion.
        if (!value || value->find(kMeasurementGroup) != std::string_view::npos) {
            found = Presence::Unsure;
        }
    }
    return found;
}

// One root content item: the content items it holds (itself included), and the root content
// items its by-reference items point at.
struct Scanned {
    std::size_t contentItems = 0;
    std::vector<std::size_t> targets;
    bool unplaceable = false;  // a reference to the root itself
    Presence measurementGroups = Presence::None;
};

// level: 1 for a root content item.
void scan(const dcm::DataSetView& item, int level, Scanned& out) {
    ++out.contentItems;
    if (level <= kMeasurementLevels) {
        out.measurementGroups = either(out.measurementGroups, measurementGroup(item));
    }
    if (const dcm::ElementView* ref = item.find(kReferencedItem)) {
        // The first number names the root; the second its content item.
        const std::optional<int64_t> top = ref->integer(1);
        if (top && *top >= 1) {
            out.targets.push_back(static_cast<std::size_t>(*top - 1));
        } else {
            out.unplaceable = true;
        }
    }
    const dcm::ElementView* children = item.find(kContentSequence);
    if (children == nullptr || !children->isSequence()) {
        return;
    }
    for (std::size_t i = 0; i < children->itemCount(); ++i) {
        if (const std::optional<dcm::DataSetView> child = children->item(i)) {
            scan(*child, level + 1, out);
        }
    }
}

}  // namespace

bool frameKeepsWhole(const char* relationship, std::size_t length) {
    const std::string_view r(relationship, length);
    return r == "HAS OBS CONTEXT" || r == "HAS CONCEPT MOD";
}

RunPlan planRuns(const DCMHandle* list, std::size_t firstRunItems, std::size_t runItems) {
    RunPlan plan;
    const std::optional<dcm::DataSetView> root = dcm::DataSetView::FromHandle(list);
    const dcm::ElementView* sequence = root ? root->find(kContentSequence) : nullptr;
    if (sequence == nullptr || !sequence->isSequence()) {
        return plan;
    }
    const std::size_t count = sequence->itemCount();
    // cutAfter[i]: whether a run may end after root content item i.
    std::vector<std::size_t> reach(count);
    std::vector<std::size_t> items(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        reach[i] = i;
        const std::optional<dcm::DataSetView> item = sequence->item(i);
        if (!item) {
            continue;
        }
        Scanned scanned;
        scan(*item, 1, scanned);
        items[i] = scanned.contentItems;
        plan.measurementGroups = either(plan.measurementGroups, scanned.measurementGroups);
        plan.contentItems += scanned.contentItems;
        const std::string rel = relationshipOf(*item);
        if (scanned.unplaceable ||
            (!scanned.targets.empty() && frameKeepsWhole(rel.data(), rel.size()))) {
            plan.mustBeWhole = true;
        }
        for (const std::size_t target : scanned.targets) {
            const std::size_t low = std::min(i, target);
            const std::size_t high = std::min(std::max(i, target), count - 1);
            reach[low] = std::max(reach[low], high);
        }
    }
    std::size_t first = 0;
    std::size_t held = 0;
    std::size_t mustReach = 0;
    std::size_t want = std::max<std::size_t>(firstRunItems, 1);
    for (std::size_t i = 0; i < count; ++i) {
        mustReach = std::max(mustReach, reach[i]);
        held += items[i];
        if ((held >= want && mustReach <= i) || i + 1 == count) {
            plan.runs.push_back({first, i + 1 - first});
            first = i + 1;
            held = 0;
            want = std::max<std::size_t>(runItems, 1);
        }
    }
    return plan;
}

}  // namespace tarvex::pages
