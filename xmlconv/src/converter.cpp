/*
 * Turns the elements of a DICOM element list into libxml2 element nodes under a caller's parent,
 * recursing into sequences through Item elements. listToNode opens the list through OpenList,
 * which drains it into a Drained holder and lets levelOf settle the level's character set and byte
 * order before any element is read. Each element with a nonzero element number then goes through
 * convertElem to startElement (cached dictionary name, indentation) and either sqToNode or
 * setValueText, which picks a string, hex or number writer by the VR table. The raw_ and text_
 * buffers are reused by every value, names_ is tied to the current document, and allocation
 * failures only raise allocationFailed_, which the caller must check after the walk. When a sink
 * is set, spare nodes come from it and each finished element is flushed to it.
 */
#include "converter.h"

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include <libxml/dict.h>

#include "dcm/dataset_view.h"
#include "dicomtext/unicode.h"
#include "number_text.h"
#include "xml_text.h"

namespace xmlconv {

namespace {

// Tags are packed as group << 16 | element: (0008,0005) Specific Character Set and (0002,0010)
// Transfer Syntax UID.
constexpr uint32_t kSpecificCharacterSet = 0x00080005;
constexpr uint32_t kTransferSyntaxUid = 0x00020010;
using dcm::kBigEndian;
using dcm::kLittleEndian;
using Numbers = dcm::VRTraits::Numbers;
using Nature = dcm::VRTraits::Nature;
constexpr VRCode kPersonName = dcm::DCMMakeVRCode('P', 'N');
constexpr VRCode kUnknown = dcm::DCMMakeVRCode('U', 'N');

// How setValueText writes a value; None writes no text at all.
enum class ValueForm { None, String, Hex, Integer, Float, Sq };

// How a value is written, from the toolkit's VR table: texts as they are,
// numbers through the accessors, other binary values as hex. UN values are
// written as text, whatever they hold.
ValueForm formOf(VRCode vr, const std::optional<dcm::VRTraits>& traits) {
    // A VR the toolkit's table does not know leaves the element empty.
    if (!traits) {
        return ValueForm::None;
    }
    // UN is tested before the nature so that it is text whatever nature the table gives it.
    if (vr == kUnknown) {
        return ValueForm::String;
    }
    switch (traits->nature) {
        case Nature::Text:
            return ValueForm::String;
        case Nature::Sequence:
            return ValueForm::Sq;
        case Nature::Binary:
            break;
    }
    // Only binary VRs get here: float types become Float, a VR with no number type becomes hex,
    // and every other number type (tags and 64-bit integers too) becomes Integer, which
    // setNumberText splits further.
    switch (traits->numbers) {
        case Numbers::Float32:
        case Numbers::Float64:
            return ValueForm::Float;
        case Numbers::None:
            return ValueForm::Hex;
        default:
            return ValueForm::Integer;
    }
}

// Texts in the Specific Character Set are those of the VRs that may hold
// more than the default repertoire; the others are read as Latin-1.
bool usesCharset(VRCode vr) {
    // A VR whose charset flag is off is decoded as Latin-1 by setStringText unless its value is
    // plain ASCII.
    const std::optional<dcm::VRTraits> traits = dcm::vrTraits(vr);
    return traits && traits->charset;
}

// Single-valued texts (and UN) are never split at backslashes.
TextKind textKind(VRCode vr) {
    // PN is chosen first, so a person name keeps its own kind whatever else the table says of it.
    if (vr == kPersonName) {
        return TextKind::PersonName;
    }
    const std::optional<dcm::VRTraits> traits = dcm::vrTraits(vr);
    if (vr == kUnknown || (traits && traits->singleValued)) {
        return TextKind::Unsplit;
    }
    return TextKind::MultiValued;
}

// Values are padded or may hold a NUL; the text ends at the first one, so "AB\0C" gives "AB" and a
// value starting with NUL gives empty.
std::string_view cutAtNul(std::string_view s) {
    const std::size_t nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

// The byte order of a data set whose transfer syntax UID is uid.
int byteOrderOfSyntax(std::string_view uid) {
    // Trailing space and NUL padding are stripped so a padded "1.2.840.10008.1.2.2" still matches;
    // any other UID, empty included, means little endian.
    while (!uid.empty() && (uid.back() == ' ' || uid.back() == '\0')) {
        uid.remove_suffix(1);
    }
    return uid == "1.2.840.10008.1.2.2" ? kBigEndian : kLittleEndian;
}

const xmlChar* xstr(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

}  // namespace

// A status without text still gives the line, with only the prefix.
void Converter::statusLine(const char* prefix, DCMStatus status) noexcept {
    const char* text = nullptr;
    if (DCM_GetStatusText(status, &text) != 0 || text == nullptr) {
        text = "";
    }
    messages_.line(prefix, text);
}

void Converter::addText(xmlNodePtr parent, std::string_view text) {
    // libxml2 measures a text in int: a longer one cannot be a node.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        // Too long a text is reported like a failed allocation, so the caller's out-of-memory line
        // covers it.
        allocationFailed_ = true;
        return;
    }
    const auto length = static_cast<int>(text.size());
    // A spare text node from the sink is refilled instead of allocating one; a spare whose content
    // stays null is freed and counted as a failed allocation.
    xmlNodePtr node = sink_ != nullptr ? sink_->spareText() : nullptr;
    if (node != nullptr) {
        xmlNodeSetContentLen(node, xstr(text.data()), length);
        if (node->content == nullptr) {
            xmlFreeNode(node);
            node = nullptr;
        }
    } else {
        node = xmlNewDocTextLen(doc_, xstr(text.data()), length);
    }
    if (node != nullptr) {
        xmlAddChild(parent, node);
    } else {
        allocationFailed_ = true;
    }
}

// Cached names point into the old document's dictionary, so the cache is emptied whenever the
// document changes.
void Converter::setDocument(xmlDocPtr doc) {
    doc_ = doc;
    names_.clear();
    itemName_ = nullptr;
}

xmlNodePtr Converter::newItem() {
    // Items are as many as elements with values: their name is looked up once per document.
    if (itemName_ == nullptr && doc_->dict != nullptr) {
        // Four is the byte length of "Item"; the dictionary keeps one copy for the whole document.
        itemName_ = xmlDictLookup(doc_->dict, xstr("Item"), 4);
    }
    xmlNodePtr item =
        itemName_ != nullptr
            ? xmlNewDocNodeEatName(doc_, nullptr, const_cast<xmlChar*>(itemName_), nullptr)
            : xmlNewDocNode(doc_, nullptr, xstr("Item"), nullptr);
    allocationFailed_ = allocationFailed_ || item == nullptr;
    return item;
}

void Converter::addIndent(xmlNodePtr parent, int tabs) {
    // With indentation off no whitespace text nodes are made at all.
    if (!indent_) {
        return;
    }
    // "\n" and a tab per level: the deepest indent made so far, cut to size.
    const auto depth = static_cast<std::size_t>(tabs);
    if (sink_ != nullptr) {
        if (xmlNodePtr spare = sink_->spareIndent(depth); spare != nullptr) {
            xmlAddChild(parent, spare);
            return;
        }
    }
    // The string is rebuilt only for a deeper level; after depth 3 it is "\n\t\t\t" and a depth-1
    // request takes its first two characters, "\n\t".
    if (indentText_.size() < depth + 1) {
        indentText_.assign(1, '\n');
        indentText_.append(depth, '\t');
    }
    addText(parent, std::string_view(indentText_).substr(0, depth + 1));
}

bool Converter::readRaw(DCMHandle* elem, uint32_t length, std::string& bytes) {
    // One byte more than the length is offered, and got starts at that room; the result is cut
    // back to at most length bytes, e.g. length 10 and got 11 give 10.
    bytes.resize(static_cast<std::size_t>(length) + 1);
    uint32_t got = length + 1;
    // Always read in little-endian order: this helper serves text values and the charset and
    // transfer syntax, which have no byte order.
    const DCMStatus st = DCM_GetElemRaw(elem, bytes.data(), &got, kLittleEndian, 0);
    if (st != 0) {
        statusLine("DCMXMLConv - can not get raw value from elem - ", st);
        return false;
    }
    bytes.resize(std::min<std::size_t>(got, length));
    return true;
}

// Names are cached per tag; a failed lookup is written into the caller's failed entry and not
// cached, so each later element with that tag is looked up and reported again.
const Converter::DictEntry& Converter::lookup(uint32_t tag, DictEntry& failed) {
    const auto it = names_.find(tag);
    if (it != names_.end()) {
        return it->second;
    }
    char name[DCM_NAME_BUFFER_SIZE] = {};
    VRCode vr = 0;
    const DCMStatus st = DCM_LookupTag(tag, name, &vr);
    if (st != 0) {
        statusLine("DCMXMLConv - Cannot get name and vr of elem - ", st);
        failed.name = elementName({}, tag);
        failed.vr = 0;
        return failed;
    }
    // The name is cut at the buffer's end in case the toolkit filled it without a NUL.
    name[DCM_NAME_BUFFER_SIZE - 1] = '\0';
    DictEntry entry{elementName(name, tag), vr, nullptr};
    // With no document dictionary shared stays null and startElement copies the name instead.
    if (doc_->dict != nullptr) {
        entry.shared = xmlDictLookup(doc_->dict, xstr(entry.name.c_str()),
                                     static_cast<int>(entry.name.size()));
    }
    return names_.emplace(tag, std::move(entry)).first->second;
}

// The elements of one list while they are out of it. Whatever way the walk
// ends (also by an exception), every element goes through the temporary list
// back into the source list, in tag order, before the walk returns.
class Converter::Drained {
public:
    // The temporary list is owned from here on and destroyed by the destructor.
    Drained(Converter& owner, DCMHandle* source, DCMHandle temp)
        : owner_(owner), source_(source), temp_(temp) {}
    Drained(const Drained&) = delete;
    Drained& operator=(const Drained&) = delete;

    // Elements the walk never reached are still in elems; they are parked first so every element
    // passes through the temporary list before going back to the source.
    ~Drained() {
        for (DCMHandle& h : elems) {
            if (h.object != nullptr) {
                park(h);
            }
        }
        for (;;) {
            DCMHandle h{DCM_KIND_NONE, nullptr};
            if (DCM_PopElem(&temp_, &h) != 0) {
                break;
            }
            const DCMStatus pushed = DCM_PushElem(source_, &h);
            // An element the source list refuses is destroyed and reported, not kept.
            if (pushed != 0) {
                (void)DCM_DestroyElem(&h);
                owner_.statusLine("DCMXMLConv - can not push elem into elemlist - ", pushed);
            }
        }
        (void)DCM_DestroyElemList(&temp_);
    }

    // Takes every element out of the source list.
    void drain() {
        for (;;) {
            DCMHandle h{DCM_KIND_NONE, nullptr};
            if (DCM_PopElem(source_, &h) != 0) {
                break;
            }
            try {
                elems.push_back(h);
            } catch (...) {
                park(h);
                throw;
            }
        }
    }

    // Puts one element into the temporary list; the handle ends empty.
    void park(DCMHandle& h) noexcept {
        const DCMStatus pushed = DCM_PushElem(&temp_, &h);
        if (pushed != 0) {
            (void)DCM_DestroyElem(&h);
            owner_.statusLine("DCMXMLConv - can not push elem into templist - ", pushed);
        }
        // The emptied handle is what lets the destructor skip elements already parked.
        h = DCMHandle{DCM_KIND_NONE, nullptr};
    }

    std::vector<DCMHandle> elems;

private:
    Converter& owner_;
    DCMHandle* source_;
    DCMHandle temp_;
};

// Every element is scanned, so a charset or transfer syntax placed late still governs the elements
// before it; a repeated tag leaves the last value read, and an unreadable one is skipped.
Level Converter::levelOf(std::vector<DCMHandle>& elems, const Level& outer) {
    Level level = outer;
    for (DCMHandle& h : elems) {
        uint32_t tag = 0;
        if (DCM_GetElemTag(&h, &tag) != 0) {
            continue;
        }
        // The transfer syntax counts only at the top level; nested items keep the byte order of
        // the list they sit in.
        if (tag == kSpecificCharacterSet || (level.topLevel && tag == kTransferSyntaxUid)) {
            uint32_t length = 0;
            if (DCM_GetElemLength(&h, &length) != 0 || !readRaw(&h, length, raw_)) {
                continue;
            }
            if (tag == kSpecificCharacterSet) {
                level.charset = Charset::fromValue(cutAtNul(raw_));
            } else {
                level.byteOrder = byteOrderOfSyntax(cutAtNul(raw_));
            }
        }
    }
    return level;
}

Converter::OpenList::OpenList(Converter& converter, DCMHandle* list, const Level& outer)
    : level_(outer) {
    DCMHandle temp{DCM_KIND_NONE, nullptr};
    const DCMStatus created = DCM_CreateElemList(&temp);
    // Without a temporary list the source is left as it is and the level stays the outer one.
    if (created != 0) {
        converter.statusLine("DCMXMLConv - Cannot create temporary elemlist - ", created);
        return;
    }
    drained_ = std::make_unique<Drained>(converter, list, temp);
    // Take every element out first: the character set and the transfer
    // syntax of this level decide how the elements before them are read too.
    drained_->drain();
    // levelOf runs only after the drain, on the complete set of elements.
    level_ = converter.levelOf(drained_->elems, outer);
}

Converter::OpenList::~OpenList() = default;

std::vector<DCMHandle>& Converter::OpenList::elements() {
    return drained_->elems;
}

void Converter::OpenList::putBack(DCMHandle& elem) noexcept {
    drained_->park(elem);
}

// Group length elements (element number 0000) and tags the filter rejects are written nowhere but
// are still put back.
int Converter::listToNode(DCMHandle* list, xmlNodePtr parent, const Level& outer,
                          const TagFilter* only) {
    OpenList open(*this, list, outer);
    if (!open.ok()) {
        return 1;
    }
    for (DCMHandle& h : open.elements()) {
        uint32_t tag = 0;
        const DCMStatus tagStatus = DCM_GetElemTag(&h, &tag);
        if (tagStatus != 0) {
            statusLine("DCMXMLConv - Cannot get tag of elem - ", tagStatus);
        } else if ((tag & 0xFFFFu) != 0 && (only == nullptr || (*only)(tag))) {
            convertElem(&h, tag, parent, open.level());
            // Flushing after each element lets the sink write finished children out so the tree
            // does not hold them all.
            if (sink_ != nullptr) {
                sink_->flushChildren(parent);
            }
        }
        open.putBack(h);
    }
    // The closing indent puts the parent's end tag at the list's depth: for depth 0 the children
    // start on "\n\t" lines and the end tag on a "\n" line.
    addIndent(parent, open.level().depth);
    return 0;
}

// Only an unreadable count fails the call (2); a failed item is reported and skipped, and the
// listToNode result of each item is ignored.
int Converter::sqToNode(DCMHandle* elem, xmlNodePtr parent, const Level& level) {
    uint32_t count = 0;
    const DCMStatus st = DCM_GetSQCount(elem, &count);
    if (st != 0) {
        statusLine("DCMXMLConv - Cannot get SQ count - ", st);
        return 2;
    }
    Level inner = level;
    inner.topLevel = false;
    inner.depth = level.depth + 1;
    for (uint32_t i = 0; i < count; ++i) {
        // Worked depths for a sequence element at list depth 0: its node sits on "\n\t",
        // convertElem passes depth 1 here, items sit on "\n\t\t", their children on "\n\t\t\t",
        // and the sequence's end tag on "\n\t".
        addIndent(parent, level.depth + 1);
        xmlNodePtr item = newItem();
        if (item == nullptr) {
            continue;
        }
        xmlAddChild(parent, item);
        DCMHandle itemList{DCM_KIND_NONE, nullptr};
        // The Item node is already attached, so an item that cannot be read leaves an empty Item
        // element.
        const DCMStatus got = DCM_GetSQItem(elem, i, &itemList);
        if (got != 0) {
            statusLine("DCMXMLConv - Cannot get SQ - ", got);
            continue;
        }
        (void)listToNode(&itemList, item, inner);
        if (sink_ != nullptr) {
            sink_->flushChildren(parent);
        }
    }
    addIndent(parent, level.depth);
    return 0;
}

// The indent text is added before the node, so it lands between the previous sibling and this one.
xmlNodePtr Converter::startElement(uint32_t tag, xmlNodePtr parent, const Level& level,
                                   VRCode* dictVr) {
    DictEntry failed;
    const DictEntry& entry = lookup(tag, failed);
    // A name from the document's dictionary is taken as it is (libxml2 does
    // not free names its dictionary owns).
    xmlNodePtr node =
        entry.shared != nullptr
            ? xmlNewDocNodeEatName(doc_, nullptr, const_cast<xmlChar*>(entry.shared), nullptr)
            : xmlNewDocNode(doc_, nullptr, xstr(entry.name.c_str()), nullptr);
    if (node == nullptr) {
        allocationFailed_ = true;
        return nullptr;
    }
    // The dictionary VR is handed back for convertElem to use when the element's own VR is
    // missing.
    if (dictVr != nullptr) {
        *dictVr = entry.vr;
    }
    addIndent(parent, level.depth + 1);
    xmlAddChild(parent, node);
    return node;
}

void Converter::convertElem(DCMHandle* elem, uint32_t tag, xmlNodePtr parent, const Level& level) {
    VRCode dictVr = 0;
    xmlNodePtr node = startElement(tag, parent, level, &dictVr);
    if (node == nullptr) {
        return;
    }

    int isSq = 0;
    // An element whose sequence status cannot be read is written as a plain value.
    const DCMStatus sqStatus = DCM_IsElemSQ(elem, &isSq);
    if (sqStatus != 0) {
        statusLine("DCMXMLConv - Cannot get if the elem is a SQ - ", sqStatus);
        isSq = 0;
    }
    // The meta group is always little endian, whatever the data set uses.
    const int byteOrder = level.topLevel && (tag >> 16) == 0x0002 ? kLittleEndian : level.byteOrder;
    // The sequence gets the inner depth so its items indent one level under the element node.
    if (isSq != 0) {
        Level inner = level;
        inner.depth = level.depth + 1;
        (void)sqToNode(elem, node, inner);
        return;
    }
    VRCode vr = 0;
    const DCMStatus vrStatus = DCM_GetElemVR(elem, &vr);
    // An unreadable VR falls back to the dictionary; a zero VR does so only at the top level, and
    // in items a zero VR leaves the element without text.
    if (vrStatus != 0) {
        statusLine("DCMXMLConv - can not get VR - ", vrStatus);
        vr = dictVr;
    } else if (vr == 0 && level.topLevel) {
        vr = dictVr;
    }
    setValueText(elem, node, vr, level, byteOrder);
}

// Empty on any failure to read; otherwise the value up to its first NUL.
std::string Converter::rawText(DCMHandle* elem) {
    uint32_t length = 0;
    if (DCM_GetElemLength(elem, &length) != 0 || !readRaw(elem, length, raw_)) {
        return {};
    }
    return std::string(cutAtNul(raw_));
}

void Converter::setValueText(DCMHandle* elem, xmlNodePtr node, VRCode vr, const Level& level,
                             int byteOrder) {
    uint32_t length = 0;
    const DCMStatus st = DCM_GetElemLength(elem, &length);
    if (st != 0) {
        statusLine("DCMXMLConv - can not get length of dicom elem - ", st);
        return;
    }
    // A zero-length value leaves the element node empty, with no text child.
    if (length == 0) {
        return;
    }
    const std::optional<dcm::VRTraits> traits = dcm::vrTraits(vr);
    switch (formOf(vr, traits)) {
        case ValueForm::String:
            setStringText(elem, node, vr, length, level);
            break;
        case ValueForm::Hex:
            setHexText(elem, node, length, byteOrder);
            break;
        case ValueForm::Integer:
        case ValueForm::Float:
            setNumberText(elem, node, traits->numbers, byteOrder);
            break;
        // Sequences normally leave through convertElem before reaching this point; this text marks
        // one that did not.
        case ValueForm::Sq:
            addText(node, text_.assign("SQ value omitted"));
            break;
        case ValueForm::None:
            break;
    }
}

void Converter::setStringText(DCMHandle* elem, xmlNodePtr node, VRCode vr, uint32_t length,
                              const Level& level) {
    if (!readRaw(elem, length, raw_)) {
        return;
    }
    const std::string_view value = cutAtNul(raw_);
    if (value.empty()) {
        return;
    }
    text_.clear();
    // Three paths: a value already plain ASCII within XML's repertoire is copied, a charset VR is
    // decoded by the level's character set, and any other VR is read as Latin-1.
    if (dicomtext::plainAsciiPrefix(value, dicomtext::Repertoire::Xml) == value.size()) {
        text_.assign(value);
    } else if (usesCharset(vr)) {
        decoder_.decode(level.charset, value, textKind(vr), text_);
    } else {
        dicomtext::appendLatin1(text_, value, dicomtext::Repertoire::Xml);
    }
    addText(node, text_);
}

bool Converter::streamHex(DCMHandle* elem, xmlNodePtr node, uint32_t length, int byteOrder) {
    // Only values kept in the order they are written in (no byte swap).
    if (byteOrder == kBigEndian) {
        return false;
    }
    const std::optional<dcm::ElementView> view = dcm::ElementView::FromHandle(elem, false);
    const std::span<const uint8_t> value = view ? view->bytes() : std::span<const uint8_t>();
    // A view whose size differs from the length returns false, and setHexText then writes the
    // value the usual way.
    if (value.size() != length) {
        return false;
    }
    sink_->start(node);
    // Chunks of 32 KiB give 64 KiB of text each; a 1 MiB value is written as 32 chunks.
    constexpr std::size_t kStep = 1 << 15;
    std::vector<char> text(2 * kStep);
    for (std::size_t at = 0; at < length; at += kStep) {
        const std::size_t n = std::min<std::size_t>(kStep, length - at);
        hexEncode(value.data() + at, n, text.data());
        sink_->putText(std::string_view(text.data(), 2 * n));
    }
    return true;
}

void Converter::setHexText(DCMHandle* elem, xmlNodePtr node, uint32_t length, int byteOrder) {
    // A large value written straight from the element: its text is never
    // held whole (a 64 MiB pixel value would need 128 MiB of text).
    constexpr uint32_t kStreamedHex = 1u << 20;
    // Below 1 MiB, with no sink, or when streaming refuses, the whole text is built in memory.
    if (sink_ != nullptr && length >= kStreamedHex && streamHex(elem, node, length, byteOrder)) {
        return;
    }
    // The value is read into the upper half of the text buffer and encoded in
    // place, so the value needs its text and nothing more until the text
    // node copies it.
    const std::size_t textLength = static_cast<std::size_t>(length) * 2;
    // Two characters per byte plus one: the upper part from offset length has length + 1 bytes,
    // exactly the room offered to the raw read.
    std::unique_ptr<char[]> text(new (std::nothrow) char[textLength + 1]);
    if (text == nullptr) {
        allocationFailed_ = true;
        return;
    }
    char* upper = text.get() + length;
    uint32_t got = length + 1;
    // Here the raw read honours byteOrder, so multi-byte values are swapped for big endian before
    // encoding.
    const DCMStatus st = DCM_GetElemRaw(elem, upper, &got, byteOrder, 0);
    // A failed read leaves the element without text; the buffer is freed by the unique_ptr.
    if (st != 0) {
        statusLine("DCMXMLConv - can not get raw value from elem - ", st);
        return;
    }
    hexEncode(reinterpret_cast<const unsigned char*>(upper), length, text.get());
    addText(node, std::string_view(text.get(), textLength));
}

void Converter::setNumberText(DCMHandle* elem, xmlNodePtr node, dcm::VRTraits::Numbers numbers,
                              int byteOrder) {
    // An unreadable count is taken as zero, which writes no text.
    uint32_t count = 0;
    const DCMStatus st = DCM_GetElemValueCount(elem, &count);
    if (st != 0) {
        statusLine("DCMXMLConv - can not get value count - ", st);
        count = 0;
    }
    if (numbers == Numbers::Tag) {
        setTagText(elem, node, count, byteOrder);
        return;
    }
    if (numbers == Numbers::Signed64 || numbers == Numbers::Unsigned64) {
        setWideIntegerText(elem, node, count, numbers == Numbers::Signed64, byteOrder);
        return;
    }
    const bool floating = numbers == Numbers::Float32 || numbers == Numbers::Float64;
    const bool isSigned = numbers == Numbers::Signed;
    text_.clear();
    char one[64];
    // Values are joined with '|'; a value that cannot be read leaves an empty slot, e.g. "1||3".
    for (uint32_t i = 0; i < count; ++i) {
        if (floating) {
            double value = 0.0;
            const DCMStatus got = DCM_GetElemFloat(elem, &value, static_cast<int>(i), byteOrder, 0);
            if (got != 0) {
                statusLine("DCMXMLConv - can not get float value from elem - ", got);
            } else {
                appendShortestDecimal(text_, value, numbers == Numbers::Float32);
            }
        } else {
            int32_t value = 0;
            const DCMStatus got = DCM_GetElemInt(elem, &value, static_cast<int>(i), byteOrder, 0);
            if (got != 0) {
                statusLine("DCMXMLConv - can not get int value from elem - ", got);
            } else if (isSigned) {
                const auto r = std::to_chars(one, one + sizeof one, value);
                text_.append(one, r.ptr);
            } else {
                // Unsigned VRs are printed through uint32_t, so the bits 0xFFFFFFFF read
                // 4294967295, not -1.
                const auto r = std::to_chars(one, one + sizeof one, static_cast<uint32_t>(value));
                text_.append(one, r.ptr);
            }
        }
        if (i + 1 < count) {
            text_ += '|';
        }
    }
    if (!text_.empty()) {
        addText(node, text_);
    }
}

}  // namespace xmlconv

namespace xmlconv {

// 64-bit integers (SV, UV) in full: the integer accessor gives only values
// that fit 32 bits, so they are read as raw bytes in little-endian order.
void Converter::setWideIntegerText(DCMHandle* elem, xmlNodePtr node, uint32_t count,
                                   bool isSigned, int byteOrder) {
    uint32_t length = 0;
    if (DCM_GetElemLength(elem, &length) != 0) {
        return;
    }
    // Same extra-byte room as readRaw, but in the element's byte order.
    raw_.resize(static_cast<std::size_t>(length) + 1);
    uint32_t got = length + 1;
    const DCMStatus st = DCM_GetElemRaw(elem, raw_.data(), &got, byteOrder, 0);
    if (st != 0) {
        statusLine("DCMXMLConv - can not get raw value from elem - ", st);
        return;
    }
    text_.clear();
    char one[32];
    // Only whole 8-byte values within the bytes read are written; bytes 01 00 00 00 00 00 00 00
    // give 1.
    for (uint32_t i = 0; i < count && (i + 1) * 8 <= got; ++i) {
        uint64_t value = 0;
        for (int b = 7; b >= 0; --b) {
            value = (value << 8) | static_cast<unsigned char>(raw_[i * 8 + static_cast<uint32_t>(b)]);
        }
        // The signed form reinterprets the 64 bits, so eight FF bytes give -1 for SV and
        // 18446744073709551615 for UV.
        const auto r = isSigned ? std::to_chars(one, one + sizeof one, static_cast<int64_t>(value))
                                : std::to_chars(one, one + sizeof one, value);
        text_.append(one, r.ptr);
        if (i + 1 < count) {
            text_ += '|';
        }
    }
    if (!text_.empty()) {
        addText(node, text_);
    }
}

// An attribute tag value is two 16-bit numbers, group then element. It is
// read as raw bytes in little-endian order (the raw read swaps AT in 16-bit
// units) and written as group x 65536 + element, the way tags are written
// everywhere else, in either byte order of the file.
void Converter::setTagText(DCMHandle* elem, xmlNodePtr node, uint32_t count, int byteOrder) {
    uint32_t length = 0;
    if (DCM_GetElemLength(elem, &length) != 0) {
        return;
    }
    raw_.resize(static_cast<std::size_t>(length) + 1);
    uint32_t got = length + 1;
    const DCMStatus st = DCM_GetElemRaw(elem, raw_.data(), &got, byteOrder, 0);
    if (st != 0) {
        statusLine("DCMXMLConv - can not get raw value from elem - ", st);
        return;
    }
    text_.clear();
    char one[16];
    // Bytes 08 00 05 00 give group 0x0008 and element 0x0005, written "00080005"; values past the
    // length are not read.
    for (uint32_t i = 0; i < count && (i + 1) * 4 <= length; ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(raw_.data()) + i * 4;
        const uint32_t group = b[0] | (static_cast<uint32_t>(b[1]) << 8);
        const uint32_t element = b[2] | (static_cast<uint32_t>(b[3]) << 8);
        std::snprintf(one, sizeof one, "%.8X", (group << 16) | element);
        text_ += one;
        if (i + 1 < count) {
            text_ += '|';
        }
    }
    if (!text_.empty()) {
        addText(node, text_);
    }
}

}  // namespace xmlconv
