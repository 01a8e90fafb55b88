/*
 * Finds every NUM content item in a structured report's content tree and passes each on as a
 * Measurement, and from there as a CSV row. ReportWalker::visit goes depth first from the root,
 * pushing a Frame per item onto stack_ with its character set and dotted position. At a NUM,
 * measurement reads the measured value, unit and qualifier. It takes tracking, finding, method and
 * image facts from the NUM's own children, or else from the nearest enclosing CONTAINER. Those
 * container facts are read once and cached in that container's Frame.
 */
#include "exportconv/measurements.h"

#include <array>
#include <optional>
#include <vector>

#include "csv_text.h"
#include "dicomtext/charset.h"
#include "dicomtext/unicode.h"
#include "vr_facts.h"

namespace exportconv {

namespace {

using dicomtext::Charset;
using dicomtext::Repertoire;

constexpr uint32_t kSpecificCharacterSet = 0x00080005;
constexpr uint32_t kSopInstanceUid = 0x00080018;
constexpr uint32_t kCodeValue = 0x00080100;
constexpr uint32_t kCodingSchemeDesignator = 0x00080102;
constexpr uint32_t kCodeMeaning = 0x00080104;
constexpr uint32_t kLongCodeValue = 0x00080119;
constexpr uint32_t kUrnCodeValue = 0x00080120;
constexpr uint32_t kReferencedSopInstanceUid = 0x00081155;
constexpr uint32_t kReferencedFrameNumber = 0x00081160;
constexpr uint32_t kReferencedSopSequence = 0x00081199;
constexpr uint32_t kMeasurementUnitsCodeSequence = 0x004008EA;
constexpr uint32_t kRelationshipType = 0x0040A010;
constexpr uint32_t kObservationDateTime = 0x0040A032;
constexpr uint32_t kValueType = 0x0040A040;
constexpr uint32_t kConceptNameCodeSequence = 0x0040A043;
constexpr uint32_t kUid = 0x0040A124;
constexpr uint32_t kTextValue = 0x0040A160;
constexpr uint32_t kConceptCodeSequence = 0x0040A168;
constexpr uint32_t kMeasuredValueSequence = 0x0040A300;
constexpr uint32_t kNumericValueQualifierCodeSequence = 0x0040A301;
constexpr uint32_t kNumericValue = 0x0040A30A;
constexpr uint32_t kContentSequence = 0x0040A730;
constexpr uint32_t kReferencedContentItemIdentifier = 0x0040DB73;

struct Code {
    std::string value;
    std::string scheme;
    std::string meaning;
};

struct KnownCode {
    std::string_view value;
    std::string_view scheme;
};

// The concepts read from a NUM's or its group's children; a concept may have
// an older code beside its current one.
enum Fact { kTrackingIdentifier, kTrackingUid, kFinding, kFindingSite, kDerivation, kMethod };
// Must equal the number of Fact values; kFactCodes and Facts::values are indexed by them.
constexpr std::size_t kFacts = 6;

// One row per Fact in enum order, with room for a second, older code; an empty second entry
// matches nothing.
constexpr std::array<std::array<KnownCode, 2>, kFacts> kFactCodes{{
    {{{"112039", "DCM"}, {}}},
    {{{"112040", "DCM"}, {}}},
    {{{"121071", "DCM"}, {}}},
    {{{"363698007", "SCT"}, {"G-C0E3", "SRT"}}},
    {{{"121401", "DCM"}, {}}},
    {{{"370129005", "SCT"}, {"G-C036", "SRT"}}},
}};

std::optional<Fact> factOf(const Code& name) {
    for (std::size_t f = 0; f < kFacts; ++f) {
        for (const KnownCode& known : kFactCodes[f]) {
            // Value and scheme must both match; the meaning is not compared.
            if (!known.value.empty() && name.value == known.value && name.scheme == known.scheme) {
                return static_cast<Fact>(f);
            }
        }
    }
    return std::nullopt;
}

struct ImageReference {
    std::string uid;
    std::string frames;
};

// What a measurement group (or a NUM's own children) says about its measurements.
struct Facts {
    std::array<std::string, kFacts> values;
    // Kept in the order the children were visited.
    std::vector<ImageReference> images;
};

// One content item on the way from the root to the item being read.
struct Frame {
    // Valid only while the visit call that built this Frame is running.
    const dcm::DataSetView* item;
    Charset charset;
    std::string position;
    std::string meaning;
    bool container = false;
    std::optional<Facts> groupFacts;  // read once, the first time a NUM needs them
};

class ReportWalker {
public:
    ReportWalker(const dcm::DataSetView& root, const std::function<void(const Measurement&)>& found)
        : root_(root), found_(found) {}

    void walk() {
        // A root without a Content Sequence yields no measurements, even when the root itself is a
        // NUM.
        if (root_.find(kContentSequence) == nullptr) {
            return;
        }
        // The root is position 1; its children are 1.1, 1.2 and so on.
        visit(root_, Charset(), "1");
    }

private:
    // ---- reading values ----

    std::string text(const dcm::DataSetView& item, uint32_t tag, const Charset& charset) {
        const dcm::ElementView* e = item.find(tag);
        if (e == nullptr) {
            return {};
        }
        std::string_view raw = e->text();
        while (!raw.empty() && raw.front() == ' ') {
            raw.remove_prefix(1);
        }
        std::string out;
        // VRs that use the character set are decoded with the one in force; the rest go through
        // appendLatin1.
        if (usesCharacterSet(e->vr())) {
            decoder_.decode(charset, raw, textKindOf(e->vr()), out);
        } else {
            dicomtext::appendLatin1(out, raw, Repertoire::Any);
        }
        return out;
    }

    std::optional<dcm::DataSetView> firstItem(const dcm::DataSetView& item, uint32_t tag) {
        const dcm::ElementView* e = item.find(tag);
        if (e == nullptr || !e->isSequence()) {
            return std::nullopt;
        }
        // Only the first item counts; any further items are ignored.
        return e->item(0);
    }

    Code code(const dcm::DataSetView& item, uint32_t sequence, const Charset& charset) {
        Code c;
        const std::optional<dcm::DataSetView> entry = firstItem(item, sequence);
        if (!entry) {
            return c;
        }
        // A code item may declare its own Specific Character Set.
        const Charset own = charsetOf(*entry, charset);
        c.value = text(*entry, kCodeValue, own);
        // Code Value first, then Long Code Value, then URN Code Value: the first one that is not
        // empty wins.
        if (c.value.empty()) {
            c.value = text(*entry, kLongCodeValue, own);
        }
        if (c.value.empty()) {
            c.value = text(*entry, kUrnCodeValue, own);
        }
        c.scheme = text(*entry, kCodingSchemeDesignator, own);
        c.meaning = text(*entry, kCodeMeaning, own);
        return c;
    }

    Charset charsetOf(const dcm::DataSetView& item, const Charset& inherited) {
        const dcm::ElementView* declared = item.find(kSpecificCharacterSet);
        return declared != nullptr ? Charset::fromValue(declared->text()) : inherited;
    }

    // The value of a content item as one text: a code's meaning, else its text or UID.
    std::string itemValue(const dcm::DataSetView& item, const Charset& charset) {
        std::string value = code(item, kConceptCodeSequence, charset).meaning;
        // A coded value's meaning comes before Text Value, which comes before UID.
        if (value.empty()) {
            value = text(item, kTextValue, charset);
        }
        if (value.empty()) {
            value = text(item, kUid, charset);
        }
        return value;
    }

    // ---- references ----

    // The content item a by-reference item points at ("1\2\3": the third child of the
    // second child of the root).
    std::optional<dcm::DataSetView> referencedItem(const dcm::DataSetView& item) {
        const dcm::ElementView* ids = item.find(kReferencedContentItemIdentifier);
        // The first identifier must be 1, the root itself; each later one is a 1-based index into
        // the current item's Content Sequence.
        if (ids == nullptr || ids->valueCount() == 0 || ids->integer(0) != 1) {
            return std::nullopt;
        }
        std::optional<dcm::DataSetView> at = root_;
        // An item that is not found empties at and ends the loop, so the result is empty; an index
        // below 1 or an item without content fails at once.
        for (std::size_t i = 1; i < ids->valueCount() && at; ++i) {
            const std::optional<int64_t> index = ids->integer(i);
            const dcm::ElementView* content = at->find(kContentSequence);
            if (!index || *index < 1 || content == nullptr) {
                return std::nullopt;
            }
            at = content->item(static_cast<std::size_t>(*index - 1));
        }
        return at;
    }

    void addImage(const dcm::DataSetView& image, const Charset& charset,
                  std::vector<ImageReference>& images) {
        const std::optional<dcm::DataSetView> sop = firstItem(image, kReferencedSopSequence);
        if (!sop) {
            return;
        }
        // Frame numbers are kept as text; an entry without a SOP Instance UID is dropped.
        ImageReference ref{text(*sop, kReferencedSopInstanceUid, charset),
                           text(*sop, kReferencedFrameNumber, charset)};
        if (!ref.uid.empty()) {
            images.push_back(std::move(ref));
        }
    }

    // The images an IMAGE item, a SCOORD (through its SELECTED FROM images) or a
    // by-reference item to either stands for.
    void collectImages(const dcm::DataSetView& item, const Charset& charset,
                       std::vector<ImageReference>& images, bool followReference = true) {
        const std::string type = text(item, kValueType, charset);
        if (type == "IMAGE") {
            addImage(item, charset, images);
            return;
        }
        if (type == "SCOORD") {
            forEachChild(item, charset, [&](const dcm::DataSetView& child, const Charset& cs) {
                if (text(child, kRelationshipType, cs) == "SELECTED FROM") {
                    // followReference is passed on unchanged, so a SELECTED FROM child may itself
                    // be a reference.
                    collectImages(child, cs, images, followReference);
                }
            });
            return;
        }
        // An item without a Value Type is taken as a by-reference item. Its target is followed
        // once, with followReference false, so a reference to another reference stops there.
        if (type.empty() && followReference) {
            const std::optional<dcm::DataSetView> target = referencedItem(item);
            if (target) {
                collectImages(*target, charset, images, false);
            }
        }
    }

    template <typename Visit>
    void forEachChild(const dcm::DataSetView& item, const Charset& charset, Visit&& visitChild) {
        const dcm::ElementView* content = item.find(kContentSequence);
        if (content == nullptr) {
            return;
        }
        for (std::size_t i = 0; i < content->itemCount(); ++i) {
            const std::optional<dcm::DataSetView> child = content->item(i);
            if (child) {
                // Each child gets its own declared character set, or else the one passed in.
                visitChild(*child, charsetOf(*child, charset));
            }
        }
    }

    // The facts among an item's children. images: which children count as image
    // references (a NUM's own: INFERRED FROM and SELECTED FROM; a group's: any).
    Facts factsOf(const dcm::DataSetView& item, const Charset& charset, bool anyRelationship) {
        Facts facts;
        forEachChild(item, charset, [&](const dcm::DataSetView& child, const Charset& cs) {
            const std::optional<Fact> fact = factOf(code(child, kConceptNameCodeSequence, cs));
            // When a fact appears more than once, the first child's value is kept.
            if (fact && facts.values[*fact].empty()) {
                facts.values[*fact] = itemValue(child, cs);
            }
            const std::string relationship = text(child, kRelationshipType, cs);
            // For a group every child counts, so a group's IMAGE or SCOORD children apply to all
            // its measurements.
            if (anyRelationship || relationship == "INFERRED FROM" ||
                relationship == "SELECTED FROM") {
                collectImages(child, cs, facts.images);
            }
        });
        return facts;
    }

    // ---- the walk ----

    void visit(const dcm::DataSetView& item, const Charset& inherited, std::string position) {
        // The Frame lives on this call's stack; stack_ holds its address only until the pop below.
        Frame frame{&item, charsetOf(item, inherited), std::move(position), {}, false, {}};
        const Code name = code(item, kConceptNameCodeSequence, frame.charset);
        frame.meaning = name.meaning;
        const std::string type = text(item, kValueType, frame.charset);
        frame.container = type == "CONTAINER";
        stack_.push_back(&frame);
        // A NUM is reported before its children are visited, so a NUM nested under another NUM
        // comes out after it.
        if (type == "NUM") {
            measurement(frame, name);
        }
        const dcm::ElementView* content = item.find(kContentSequence);
        for (std::size_t i = 0; content != nullptr && i < content->itemCount(); ++i) {
            const std::optional<dcm::DataSetView> child = content->item(i);
            if (child) {
                // Positions count children from 1: the second child of 1.3 is 1.3.2.
                visit(*child, frame.charset, frame.position + "." + std::to_string(i + 1));
            }
        }
        stack_.pop_back();
    }

    Frame* group() {
        // Starts one below the top, skipping the NUM's own frame. i-- > 0 tests before stepping
        // down, so with only the root on the stack the loop does not run and there is no group.
        for (std::size_t i = stack_.size() - 1; i-- > 0;) {
            if (stack_[i]->container) {
                return stack_[i];
            }
        }
        return nullptr;
    }

    void measurement(const Frame& frame, const Code& name) {
        const dcm::DataSetView& item = *frame.item;
        Measurement m;
        m.position = frame.position;
        for (std::size_t i = 0; i < stack_.size(); ++i) {
            // Joins the meanings from the root down to the NUM itself, e.g. "Report > Lesion >
            // Diameter".
            m.conceptPath += i == 0 ? "" : " > ";
            m.conceptPath += stack_[i]->meaning;
        }
        m.conceptMeaning = name.meaning;
        m.conceptScheme = name.scheme;
        m.conceptCode = name.value;
        const std::optional<dcm::DataSetView> measured = firstItem(item, kMeasuredValueSequence);
        if (measured) {
            const Charset charset = charsetOf(*measured, frame.charset);
            m.value = text(*measured, kNumericValue, charset);
            const Code unit = code(*measured, kMeasurementUnitsCodeSequence, charset);
            m.unitMeaning = unit.meaning;
            m.unitCode = unit.value;
            m.unitScheme = unit.scheme;
            m.qualifier = code(*measured, kNumericValueQualifierCodeSequence, charset).meaning;
        }
        // A qualifier on the NUM item itself overrides one inside the measured value.
        const std::string qualifier =
            code(item, kNumericValueQualifierCodeSequence, frame.charset).meaning;
        if (!qualifier.empty()) {
            m.qualifier = qualifier;
        }
        m.observationDateTime = text(item, kObservationDateTime, frame.charset);

        Facts own = factsOf(item, frame.charset, false);
        Frame* enclosing = group();
        // Group facts are read for the first NUM that needs them and reused by every later NUM
        // whose nearest container is the same.
        if (enclosing != nullptr && !enclosing->groupFacts) {
            enclosing->groupFacts = factsOf(*enclosing->item, enclosing->charset, true);
        }
        const Facts* shared = enclosing != nullptr ? &*enclosing->groupFacts : nullptr;
        auto pick = [&](Fact f) {
            // Each fact is chosen on its own: the NUM's own value if it has one, else the group's.
            return !own.values[f].empty() || shared == nullptr ? own.values[f] : shared->values[f];
        };
        m.trackingIdentifier = pick(kTrackingIdentifier);
        m.trackingUid = pick(kTrackingUid);
        m.finding = pick(kFinding);
        m.findingSite = pick(kFindingSite);
        m.derivation = pick(kDerivation);
        m.method = pick(kMethod);
        const std::vector<ImageReference>& images =
            !own.images.empty() || shared == nullptr ? own.images : shared->images;
        bool anyFrames = false;
        for (std::size_t i = 0; i < images.size(); ++i) {
            // UIDs and frames are joined with ";" in matching places: images with frames "" and
            // "2" give ";2".
            m.referencedSopInstanceUid += i == 0 ? "" : ";";
            m.referencedSopInstanceUid += images[i].uid;
            m.referencedFrame += i == 0 ? "" : ";";
            m.referencedFrame += images[i].frames;
            anyFrames = anyFrames || !images[i].frames.empty();
        }
        if (!anyFrames) {
            m.referencedFrame.clear();  // not a row of empty places
        }
        // Called once per NUM, in the walk's depth-first order.
        found_(m);
    }

    // Held by reference, as found_ is, so the walker must not outlive the data set or the
    // callback.
    const dcm::DataSetView& root_;
    const std::function<void(const Measurement&)>& found_;
    dicomtext::TextDecoder decoder_{Repertoire::Any};
    // The frames from the root to the item being visited, root first.
    std::vector<Frame*> stack_;
};

// The header. The cells array in appendMeasurementRows is sized from it and must list its values
// in the same order.
constexpr std::array<std::string_view, 21> kColumns{
    "file",
    "sop_instance_uid",
    "position",
    "concept_path",
    "concept_meaning",
    "concept_scheme",
    "concept_code",
    "value",
    "unit_meaning",
    "unit_code",
    "unit_scheme",
    "qualifier",
    "tracking_identifier",
    "tracking_uid",
    "finding",
    "finding_site",
    "derivation",
    "method",
    "referenced_sop_instance_uid",
    "referenced_frame",
    "observation_datetime",
};

}  // namespace

void forEachMeasurement(const dcm::DataSetView& data,
                        const std::function<void(const Measurement&)>& found) {
    // A temporary walker, so no state carries between calls.
    ReportWalker(data, found).walk();
}

void appendMeasurementHeader(std::string& out) {
    // One CRLF-terminated row of the column names.
    appendCsvRow(out, kColumns);
}

void appendMeasurementRows(std::string& out, std::string_view file, const dcm::DataSetView& data) {
    std::string fileName;
    // The file name and SOP Instance UID are converted once and repeated on every row of this data
    // set.
    dicomtext::appendUtf8(fileName, file, Repertoire::Any);
    std::string sopInstanceUid;
    dicomtext::appendLatin1(sopInstanceUid, data.text(kSopInstanceUid), Repertoire::Any);
    // A data set without measurements adds no rows, not even an empty line.
    forEachMeasurement(data, [&](const Measurement& m) {
        const std::array<std::string_view, kColumns.size()> cells{
            fileName,
            sopInstanceUid,
            m.position,
            m.conceptPath,
            m.conceptMeaning,
            m.conceptScheme,
            m.conceptCode,
            m.value,
            m.unitMeaning,
            m.unitCode,
            m.unitScheme,
            m.qualifier,
            m.trackingIdentifier,
            m.trackingUid,
            m.finding,
            m.findingSite,
            m.derivation,
            m.method,
            m.referencedSopInstanceUid,
            m.referencedFrame,
            m.observationDateTime,
        };
        appendCsvRow(out, cells);
    });
}

}  // namespace exportconv
