/*
 * Turns a structured-report data set into a tree of OutlineEntry records, each holding a dotted
 * path, value type, relationship, concept name and a short display value, and provides helpers
 * that read such a tree. buildOutline drives a private OutlineBuilder that walks Content Sequence
 * items recursively. It counts entries against a cap and marks the outline truncated when the cap
 * stops it. All text goes through one DataSetText built from the top data set, so every nested
 * item is decoded with the top level's character set. expandDepth and flatten only read a finished
 * outline: one picks how many levels to unfold for a number of visible rows, the other lists
 * entries in display order.
 */
#include "documents/content_outline.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "data_set_text.h"

namespace tarvex::documents {

namespace {

using dicomtext::TextKind;

constexpr uint32_t kCodeValue = 0x00080100;
constexpr uint32_t kCodingSchemeDesignator = 0x00080102;
constexpr uint32_t kCodeMeaning = 0x00080104;
constexpr uint32_t kReferencedFrameNumber = 0x00081160;
constexpr uint32_t kReferencedSopSequence = 0x00081199;
constexpr uint32_t kMeasurementUnitsCodeSequence = 0x004008EA;
constexpr uint32_t kRelationshipType = 0x0040A010;
constexpr uint32_t kValueType = 0x0040A040;
constexpr uint32_t kConceptNameCodeSequence = 0x0040A043;
constexpr uint32_t kDateTime = 0x0040A120;
constexpr uint32_t kDate = 0x0040A121;
constexpr uint32_t kTime = 0x0040A122;
constexpr uint32_t kPersonName = 0x0040A123;
constexpr uint32_t kUid = 0x0040A124;
constexpr uint32_t kTextValue = 0x0040A160;
constexpr uint32_t kConceptCodeSequence = 0x0040A168;
constexpr uint32_t kMeasuredValueSequence = 0x0040A300;
constexpr uint32_t kNumericValue = 0x0040A30A;
constexpr uint32_t kContentSequence = 0x0040A730;
constexpr uint32_t kReferencedContentItemIdentifier = 0x0040DB73;
constexpr uint32_t kGraphicType = 0x00700023;

// Nesting deeper than this is not followed (the toolkit bounds it as well).
constexpr int kMaxDepth = 256;
// Limit in bytes, not characters, for TEXT values shown in the outline.
constexpr std::size_t kShortText = 80;

// A long text cut at a character boundary, with "..." after it.
std::string shortened(std::string text) {
    // Control whitespace becomes spaces first, so the value stays on one line and the length test
    // sees the replaced text.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    if (text.size() <= kShortText) {
        return text;
    }
    std::size_t cut = kShortText;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, and stepping back past them puts the
    // cut at the start of a character. Example: if a two-byte character occupies bytes 79 and 80,
    // text[80] is a continuation byte, cut becomes 79, and the result is the first 79 bytes plus
    // "...".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;  // not inside a UTF-8 sequence
    }
    return text.substr(0, cut) + "...";
}

// Holds the outline being built, the entry cap and the text decoder. fill must run on the root
// before take, and take leaves the builder's outline moved from.
class OutlineBuilder {
public:
    OutlineBuilder(const dcm::DataSetView& top, std::size_t maxItems)
        : m_text(top), m_maxItems(maxItems) {}

    // Fills one entry from its item, then appends one child per readable Content Sequence item and
    // recurses into it. Once depth reaches kMaxDepth the entry itself is still filled, but its
    // children are not followed.
    void fill(OutlineEntry& entry, const dcm::DataSetView& item, int depth) {
        entry.valueType = std::string(item.text(kValueType));
        entry.relationship = std::string(item.text(kRelationshipType));
        entry.name = codeMeaning(item, kConceptNameCodeSequence);
        entry.value = valueOf(item, entry.valueType);
        const dcm::ElementView* content = item.find(kContentSequence);
        if (content == nullptr || depth >= kMaxDepth) {
            return;
        }
        for (std::size_t i = 0; i < content->itemCount(); ++i) {
            // The cap counts entries below the root and is checked before each child, so at most
            // maxItems children are added in total. Hitting it sets truncated and abandons this
            // item's remaining children; each ancestor's loop then meets the same cap and stops as
            // well.
            if (m_outline.items >= m_maxItems) {
                m_outline.truncated = true;
                return;
            }
            const std::optional<dcm::DataSetView> child = content->item(i);
            // An unreadable item is skipped but still uses up its number, because paths come from
            // the item index. If item 2 fails, the next child added is 1.3.
            if (!child) {
                continue;
            }
            ++m_outline.items;
            OutlineEntry& added = entry.children.emplace_back();
            // Paths are one-based positions under the parent's path; for example, the third child
            // of "1.2" is "1.2.3".
            added.path = entry.path + "." + std::to_string(i + 1);
            fill(added, *child, depth + 1);
        }
    }

    // Moves the outline out; the builder holds nothing useful afterwards.
    ContentOutline take() { return std::move(m_outline); }
    OutlineEntry& root() { return m_outline.root; }

private:
    // Reads the first item of the given code sequence. When its Code Meaning decodes to nothing,
    // the raw Code Value is returned instead; when there is no item, the result is empty.
    std::string codeMeaning(const dcm::DataSetView& set, uint32_t sequence) {
        const dcm::ElementView* codes = set.find(sequence);
        const std::optional<dcm::DataSetView> code = codes != nullptr ? codes->item(0) : std::nullopt;
        if (!code) {
            return {};
        }
        std::string meaning = m_text(code->text(kCodeMeaning), TextKind::MultiValued);
        return meaning.empty() ? std::string(code->text(kCodeValue)) : meaning;
    }

    // A unit as it reads best: the UCUM code itself ("mm", "mGy.cm"), else the meaning.
    std::string unitOf(const dcm::DataSetView& measured) {
        const dcm::ElementView* units = measured.find(kMeasurementUnitsCodeSequence);
        const std::optional<dcm::DataSetView> unit = units != nullptr ? units->item(0) : std::nullopt;
        if (!unit) {
            return {};
        }
        const std::string_view code = unit->text(kCodeValue);
        // Only a non-empty UCUM code is shown as it stands, and the code "1" gives an empty unit
        // so the number is shown bare. Any other scheme falls back to the decoded Code Meaning.
        if (unit->text(kCodingSchemeDesignator) == "UCUM" && !code.empty()) {
            return code == "1" ? std::string() : std::string(code);
        }
        return m_text(unit->text(kCodeMeaning), TextKind::MultiValued);
    }

    std::string valueOf(const dcm::DataSetView& item, const std::string& type) {
        // A by-reference item takes precedence over its value type and shows the referenced
        // identifier, one integer per value joined with dots. Values 1, 2, 4 give "see item
        // 1.2.4", and a value that is not an integer shows "?".
        if (const dcm::ElementView* ref = item.find(kReferencedContentItemIdentifier)) {
            std::string target;
            for (std::size_t i = 0; i < ref->valueCount(); ++i) {
                const std::optional<int64_t> step = ref->integer(i);
                if (i > 0) {
                    target += '.';
                }
                target += step ? std::to_string(*step) : std::string("?");
            }
            return "see item " + target;
        }
        // Only the first Measured Value item is used. The result is the stored number text
        // followed by the unit, e.g. "12.3 mm".
        if (type == "NUM") {
            const dcm::ElementView* values = item.find(kMeasuredValueSequence);
            const std::optional<dcm::DataSetView> measured =
                values != nullptr ? values->item(0) : std::nullopt;
            if (!measured) {
                return "(no value)";
            }
            std::string number(measured->text(kNumericValue));
            const std::string unit = unitOf(*measured);
            if (!unit.empty()) {
                number.append(" ").append(unit);
            }
            return number;
        }
        if (type == "TEXT") {
            return shortened(m_text(item.text(kTextValue), TextKind::Unsplit));
        }
        if (type == "CODE") {
            return codeMeaning(item, kConceptCodeSequence);
        }
        if (type == "PNAME") {
            return m_text(item.text(kPersonName), TextKind::PersonName);
        }
        // These types show the raw text of their one element, without character set decoding;
        // UIDREF is the last branch of the chain.
        if (type == "DATETIME" || type == "DATE" || type == "TIME" || type == "UIDREF") {
            const uint32_t tag = type == "DATETIME" ? kDateTime
                                 : type == "DATE"   ? kDate
                                 : type == "TIME"   ? kTime
                                                    : kUid;
            return std::string(item.text(tag));
        }
        if (type == "IMAGE" || type == "COMPOSITE" || type == "WAVEFORM") {
            const dcm::ElementView* sops = item.find(kReferencedSopSequence);
            const std::optional<dcm::DataSetView> sop = sops != nullptr ? sops->item(0) : std::nullopt;
            // Composite references read as "image", "waveform" or "object", and only the first
            // Referenced SOP item is looked at. With Referenced Frame Number, a single frame adds
            // " frame " plus its text, and several frames add their count, e.g. " 3 frames".
            std::string text = type == "IMAGE" ? "image" : type == "WAVEFORM" ? "waveform" : "object";
            if (sop) {
                if (const dcm::ElementView* frames = sop->find(kReferencedFrameNumber)) {
                    text += frames->valueCount() == 1 ? " frame " + std::string(frames->text())
                                                      : " " + std::to_string(frames->valueCount()) + " frames";
                }
            }
            return text;
        }
        if (type == "SCOORD" || type == "SCOORD3D" || type == "TCOORD") {
            return std::string(item.text(kGraphicType));
        }
        // Containers and unknown types have no value, so label shows the name alone.
        return {};
    }

    DataSetText m_text;
    std::size_t m_maxItems;
    // The result; its items field counts only entries added below the root.
    ContentOutline m_outline;
};

}  // namespace

// The shown name falls back to the value type, then to "Item". NUM values follow the name after a
// space ("Length 12.3 mm"), and other values after a colon ("New: x").
std::string OutlineEntry::label() const {
    std::string shownName = name.empty() ? (valueType.empty() ? std::string("Item") : valueType) : name;
    if (value.empty()) {
        return shownName;
    }
    // Measurements read as a phrase; other values after a colon.
    return valueType == "NUM" ? shownName + " " + value : shownName + ": " + value;
}

// The root gets path "1" and is not counted against maxItems; only its descendants are.
ContentOutline buildOutline(const dcm::DataSetView& set, std::size_t maxItems) {
    OutlineBuilder builder(set, maxItems);
    builder.root().path = "1";
    builder.fill(builder.root(), set, 0);
    return builder.take();
}

// Counts entries per level, then unfolds levels while the running total still fits visibleEntries,
// with the root counting as one row. Level 1 is always unfolded, and the result is at least 1 even
// for a root without children. Example: levels of 1, 3, 10 and 50 entries with 20 rows give totals
// of 4, then 14, then 64, which exceeds 20, so the depth is 2.
int expandDepth(const ContentOutline& outline, std::size_t visibleEntries) {
    // Entries per level: shown when every level above them is unfolded.
    std::vector<std::size_t> perLevel;
    // Held in a std::function so that the lambda can call itself.
    std::function<void(const OutlineEntry&, std::size_t)> count = [&](const OutlineEntry& e,
                                                                     std::size_t level) {
        if (perLevel.size() <= level) {
            perLevel.resize(level + 1, 0);
        }
        ++perLevel[level];
        for (const OutlineEntry& child : e.children) {
            count(child, level + 1);
        }
    };
    count(outline.root, 0);
    std::size_t shown = 1;
    int depth = 0;
    for (std::size_t level = 1; level < perLevel.size(); ++level) {
        if (depth >= 1 && shown + perLevel[level] > visibleEntries) {
            break;
        }
        shown += perLevel[level];
        depth = static_cast<int>(level);
    }
    return std::max(depth, 1);
}

// Returns entries in pre-order: root first, each parent before its children, siblings in path
// order. The pointers point into the outline, which must outlive the result.
std::vector<const OutlineEntry*> flatten(const ContentOutline& outline) {
    std::vector<const OutlineEntry*> out;
    // items excludes the root, hence the extra slot.
    out.reserve(outline.items + 1);
    std::vector<const OutlineEntry*> stack{&outline.root};
    while (!stack.empty()) {
        const OutlineEntry* e = stack.back();
        stack.pop_back();
        out.push_back(e);
        // NOLINTNEXTLINE(modernize-loop-convert): std::views::reverse fails with clang 14 here
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it) {
            stack.push_back(&*it);
        }
    }
    return out;
}

}  // namespace tarvex::documents
