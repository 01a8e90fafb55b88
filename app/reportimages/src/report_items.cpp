/*
 * Walks the content tree of a structured report and turns it into the picture items a rendered
 * report can show: standalone image references, and 2D or 3D regions with the image or frame of
 * reference they belong to. Collector::visit records each content item depth first as a Node, with
 * a dotted path, its parent and children, and the values pictures need. result then builds
 * PictureItems in that same document order, resolving by-reference items through the path map. It
 * also gathers each referenced image UID once, from the content and from the two evidence
 * sequences. ReportContent::item relies on that order to binary-search items by path.
 */
#include "reportimages/report_items.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "dcm/dataset_view.h"

namespace tarvex::reportimages {

namespace {

constexpr uint32_t kSopClassUid = 0x00080016;
constexpr uint32_t kCodeValue = 0x00080100;
constexpr uint32_t kCodeMeaning = 0x00080104;
constexpr uint32_t kReferencedSeriesSequence = 0x00081115;
constexpr uint32_t kReferencedSopClassUid = 0x00081150;
constexpr uint32_t kReferencedSopInstanceUid = 0x00081155;
constexpr uint32_t kReferencedFrameNumber = 0x00081160;
constexpr uint32_t kReferencedSopSequence = 0x00081199;
constexpr uint32_t kRelationshipType = 0x0040A010;
constexpr uint32_t kValueType = 0x0040A040;
constexpr uint32_t kConceptNameCodeSequence = 0x0040A043;
constexpr uint32_t kCurrentRequestedProcedureEvidence = 0x0040A375;
constexpr uint32_t kPertinentOtherEvidence = 0x0040A385;
constexpr uint32_t kContentSequence = 0x0040A730;
constexpr uint32_t kReferencedContentItemIdentifier = 0x0040DB73;
constexpr uint32_t kGraphicData = 0x00700022;
constexpr uint32_t kGraphicType = 0x00700023;
constexpr uint32_t kReferencedFrameOfReferenceUid = 0x30060024;

constexpr char kKeyObjectSelection[] = "1.2.840.10008.5.1.4.1.1.88.59";
// The toolkit stops at 512 sequence levels; content items are two levels each.
constexpr int kMaxDepth = 600;

// One content item, as far as pictures are concerned.
struct Node {
    // Dotted position in the tree: "1" for the report itself and "1.2.3" for the third child of
    // its second child.
    std::string path;
    std::string valueType;
    std::string relationship;
    std::string name;
    // An index into m_nodes, or -1 for the root.
    int parent = -1;
    std::vector<int> children;
    std::string byReference;  // the target's path, for a by-reference relationship
    std::optional<ImageReference> image;
    std::string graphicType;
    // One value per Graphic Data entry, with NaN where a value cannot be read.
    std::vector<double> graphicData;
    std::string frameOfReference;
};

std::string textOf(const dcm::DataSetView& set, uint32_t tag) {
    return std::string(set.text(tag));
}

std::string conceptName(const dcm::DataSetView& item) {
    // Uses the code meaning of the first concept name item, falling back to its code value, and
    // returns an empty name when there is no such item.
    const dcm::ElementView* names = item.find(kConceptNameCodeSequence);
    const std::optional<dcm::DataSetView> code = names != nullptr ? names->item(0) : std::nullopt;
    if (!code) {
        return {};
    }
    const std::string meaning = textOf(*code, kCodeMeaning);
    return meaning.empty() ? textOf(*code, kCodeValue) : meaning;
}

std::optional<ImageReference> referenceIn(const dcm::DataSetView& set) {
    ImageReference ref;
    ref.sopClassUid = textOf(set, kReferencedSopClassUid);
    ref.sopInstanceUid = textOf(set, kReferencedSopInstanceUid);
    // A reference without an instance UID counts as no reference.
    if (ref.sopInstanceUid.empty()) {
        return std::nullopt;
    }
    if (const dcm::ElementView* frames = set.find(kReferencedFrameNumber)) {
        for (std::size_t i = 0; i < frames->valueCount(); ++i) {
            const std::optional<int64_t> f = frames->integer(i);
            // Frame numbers that are unreadable, below 1 or beyond 32 bits are skipped, so frames
            // holds only usable 1-based numbers.
            if (f && *f > 0 && *f <= UINT32_MAX) {
                ref.frames.push_back(static_cast<uint32_t>(*f));
            }
        }
    }
    return ref;
}

std::optional<ImageReference> firstReference(const dcm::DataSetView& item) {
    const dcm::ElementView* refs = item.find(kReferencedSopSequence);
    // Only the first item of the referenced SOP sequence is used.
    const std::optional<dcm::DataSetView> first = refs != nullptr ? refs->item(0) : std::nullopt;
    return first ? referenceIn(*first) : std::nullopt;
}

class Collector {
public:
    void visit(const dcm::DataSetView& item, const std::string& path, int parent, int depth) {
        // Past kMaxDepth the item and its whole subtree are left out.
        if (depth > kMaxDepth) {
            return;
        }
        const int self = static_cast<int>(m_nodes.size());
        m_nodes.emplace_back();
        {
            Node& node = m_nodes.back();
            node.path = path;
            node.parent = parent;
            node.valueType = textOf(item, kValueType);
            node.relationship = textOf(item, kRelationshipType);
            node.name = conceptName(item);
            if (const dcm::ElementView* ids = item.find(kReferencedContentItemIdentifier)) {
                // The identifier values are joined with dots, so 1, 2, 3 becomes "1.2.3", the same
                // spelling as node paths, and can be looked up in m_byPath. An unreadable value
                // becomes 0, which no path contains.
                for (std::size_t i = 0; i < ids->valueCount(); ++i) {
                    const std::optional<int64_t> id = ids->integer(i);
                    if (i > 0) {
                        node.byReference += '.';
                    }
                    node.byReference += std::to_string(id.value_or(0));
                }
            }
            if (node.valueType == "IMAGE") {
                node.image = firstReference(item);
            } else if (node.valueType == "SCOORD" || node.valueType == "SCOORD3D") {
                node.graphicType = textOf(item, kGraphicType);
                if (const dcm::ElementView* data = item.find(kGraphicData)) {
                    node.graphicData.reserve(data->valueCount());
                    for (std::size_t i = 0; i < data->valueCount(); ++i) {
                        // An unreadable number becomes NaN instead of being dropped, so the pair
                        // and triple grouping stays aligned. farthest then turns the NaN into an
                        // infinite distance.
                        node.graphicData.push_back(
                            data->number(i).value_or(std::numeric_limits<double>::quiet_NaN()));
                    }
                }
                node.frameOfReference = textOf(item, kReferencedFrameOfReferenceUid);
            }
        }
        m_byPath.emplace(path, self);
        if (parent >= 0) {
            m_nodes[static_cast<std::size_t>(parent)].children.push_back(self);
        }
        const dcm::ElementView* content = item.find(kContentSequence);
        const std::size_t count = content != nullptr ? content->itemCount() : 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (const std::optional<dcm::DataSetView> child = content->item(i)) {
                // Child paths count from 1: the third child of "1.2" is "1.2.3".
                visit(*child, path + "." + std::to_string(i + 1), self, depth + 1);
            }
        }
    }

    ReportContent result(const dcm::DataSetView& report) {
        ReportContent content;
        // Compares the report's SOP Class UID with the Key Object Selection class.
        content.keyObjectSelection = report.text(kSopClassUid) == kKeyObjectSelection;
        // m_nodes is in visit order, which is document order, so items come out sorted the way
        // ReportContent::item expects.
        for (const Node& node : m_nodes) {
            if (std::optional<PictureItem> item = pictureOf(node)) {
                content.items.push_back(std::move(*item));
            }
            if (node.image) {
                name(content, *node.image);
            }
        }
        for (const uint32_t tag : {kCurrentRequestedProcedureEvidence, kPertinentOtherEvidence}) {
            addEvidence(report, tag, content);
        }
        return content;
    }

private:
    const Node* node(int index) const {
        return index >= 0 ? &m_nodes[static_cast<std::size_t>(index)] : nullptr;
    }

    const Node* target(const Node& n) const {
        // Returns the node itself when it is not a reference, the referenced node when that path
        // exists, and null for a path that matches nothing.
        if (n.byReference.empty()) {
            return &n;
        }
        auto it = m_byPath.find(n.byReference);
        return it != m_byPath.end() ? node(it->second) : nullptr;
    }

    // The image a region was selected from: a SELECTED FROM child, or one by reference.
    std::optional<ImageReference> selectedFrom(const Node& region) const {
        // The first child that qualifies wins, whether it holds the image or points to another
        // item that does.
        for (const int child : region.children) {
            const Node& c = m_nodes[static_cast<std::size_t>(child)];
            const Node* t = target(c);
            if (c.relationship == "SELECTED FROM" && t != nullptr && t->valueType == "IMAGE" &&
                t->image) {
                return t->image;
            }
        }
        return std::nullopt;
    }

    std::string label(const Node& n) const {
        const Node* parent = node(n.parent);
        // A region under a named item that is not a container takes that item's name; otherwise it
        // keeps its own name.
        if (parent != nullptr && parent->valueType != "CONTAINER" && !parent->name.empty()) {
            return parent->name;
        }
        return n.name;
    }

    std::optional<PictureItem> pictureOf(const Node& n) const {
        PictureItem item;
        item.path = n.path;
        // An IMAGE item given by reference skips this branch and, not being a SCOORD, yields
        // nothing below.
        if (n.valueType == "IMAGE" && n.byReference.empty()) {
            const Node* parent = node(n.parent);
            // An image that a region was selected from is left for the region's picture to show,
            // and an image item without a readable reference has nothing to show.
            const bool regionSource =
                n.relationship == "SELECTED FROM" && parent != nullptr &&
                (parent->valueType == "SCOORD" || parent->valueType == "SCOORD3D");
            if (regionSource || !n.image) {
                return std::nullopt;  // the region's picture shows it
            }
            item.kind = ItemKind::Image;
            item.label = n.name;
            item.image = n.image;
            return item;
        }
        if (n.valueType != "SCOORD" && n.valueType != "SCOORD3D") {
            return std::nullopt;
        }
        const bool flat = n.valueType == "SCOORD";
        item.kind = flat ? ItemKind::Region : ItemKind::Region3D;
        item.label = label(n);
        item.graphicType = graphicTypeOf(n.graphicType);
        item.graphicData = n.graphicData;
        item.frameOfReferenceUid = n.frameOfReference;
        const std::size_t dims = flat ? 2 : 3;
        // A problem is recorded but the item is still returned, so placement can report it. Only
        // the first problem found is kept, because each later check runs only when no problem has
        // been recorded yet.
        if (!item.graphicType) {
            item.problem = "the graphic type \"" + n.graphicType + "\" is not one a report uses";
        } else if (n.graphicData.empty() || n.graphicData.size() % dims != 0) {
            item.problem = "the graphic data holds " + std::to_string(n.graphicData.size()) +
                           " values, not " + (flat ? "pairs" : "triples") + " of coordinates";
        }
        if (flat) {
            item.image = selectedFrom(n);
            if (!item.image && item.problem.empty()) {
                item.problem = "the region names no image it was selected from";
            }
        } else if (n.frameOfReference.empty() && item.problem.empty()) {
            item.problem = "the region names no frame of reference";
        }
        return item;
    }

    void name(ReportContent& content, const ImageReference& ref) {
        // Deduplicated by instance UID, so the first reference seen, including its frame list, is
        // the one kept.
        if (m_named.insert(ref.sopInstanceUid).second) {
            content.namedImages.push_back(ref);
        }
    }

    void addEvidence(const dcm::DataSetView& report, uint32_t tag, ReportContent& content) {
        const dcm::ElementView* studies = report.find(tag);
        // Walks studies, then series, then referenced SOP items, skipping any level that is
        // missing or unreadable.
        for (std::size_t s = 0; studies != nullptr && s < studies->itemCount(); ++s) {
            const std::optional<dcm::DataSetView> study = studies->item(s);
            const dcm::ElementView* series = study ? study->find(kReferencedSeriesSequence) : nullptr;
            for (std::size_t r = 0; series != nullptr && r < series->itemCount(); ++r) {
                const std::optional<dcm::DataSetView> one = series->item(r);
                const dcm::ElementView* refs = one ? one->find(kReferencedSopSequence) : nullptr;
                for (std::size_t i = 0; refs != nullptr && i < refs->itemCount(); ++i) {
                    const std::optional<dcm::DataSetView> ref = refs->item(i);
                    if (std::optional<ImageReference> image = ref ? referenceIn(*ref) : std::nullopt) {
                        name(content, *image);
                    }
                }
            }
        }
    }

    std::vector<Node> m_nodes;
    // Maps a path to its index in m_nodes, so by-reference identifiers can be resolved after the
    // walk.
    std::map<std::string, int> m_byPath;
    std::set<std::string> m_named;
};

}  // namespace

namespace {

// Document order of two item paths: their numbers compared one by one, a parent before its
// children ("1.2" < "1.2.1" < "1.10").
bool beforeInDocument(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const std::size_t aEnd = std::min(a.find('.', i), a.size());
        const std::size_t bEnd = std::min(b.find('.', j), b.size());
        const std::string_view x = a.substr(i, aEnd - i);
        const std::string_view y = b.substr(j, bEnd - j);
        // Because paths have no leading zeros, a longer number is larger: "10" against "9" is
        // decided by length. Parts of equal length compare correctly as text.
        if (x.size() != y.size()) {
            return x.size() < y.size();  // numbers without leading zeros
        }
        if (x != y) {
            return x < y;
        }
        // Stepping to end+1 skips the dot. On a last part this goes one past the size and ends the
        // loop.
        i = aEnd + 1;
        j = bEnd + 1;
    }
    // Equal paths give false, as a strict ordering needs. "1.2" against "1.2.1" gives true because
    // a ran out first.
    return i >= a.size() && j < b.size();  // a is b's parent or above it
}

}  // namespace

const PictureItem* ReportContent::item(std::string_view path) const {
    // Items are collected in document order: a large report's pages ask for thousands.
    const auto at = std::lower_bound(items.begin(), items.end(), path,
                                     [](const PictureItem& i, std::string_view p) {
                                         return beforeInDocument(i.path, p);
                                     });
    // lower_bound gives the first item not before path, and an exact match there is the answer.
    if (at != items.end() && at->path == path) {
        return &*at;
    }
    // A list put together in another order is searched through.
    const auto found = std::find_if(items.begin(), items.end(),
                                    [path](const PictureItem& i) { return i.path == path; });
    return found != items.end() ? &*found : nullptr;
}

ReportContent collectPictureItems(const dcm::DataSetView& report) {
    Collector collector;
    // The report dataset itself is the root item, with path "1", no parent and depth 0.
    collector.visit(report, "1", -1, 0);
    return collector.result(report);
}

}  // namespace tarvex::reportimages
