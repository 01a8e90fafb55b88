/*
 * Builds report XML documents from a DICOM element list. State opens the root list once, at
 * construction, and finds the content sequence and its item count there. whole, frame and
 * contentItems each start a fresh document through begin. convertRoot then walks the root's
 * elements and hands the content sequence's node to a callback, which converts items by index
 * through convertItem. frame cuts the items its predicate refuses down to three elements.
 * contentItems converts a range of items and leaves out the root's other sequences. Messages from
 * every step gather in State's fixed buffer.
 */
#include "xmlconv/report_builder.h"

#include <algorithm>
#include <array>
#include <string>

#include <libxml/dict.h>

#include "converter.h"
#include "message_text.h"
#include "report_document.h"
#include "xmlconv/xml_converter.h"

namespace xmlconv {

namespace {

constexpr uint32_t kContentSequence = 0x0040A730;
constexpr uint32_t kRelationshipType = 0x0040A010;
constexpr uint32_t kValueType = 0x0040A040;
constexpr uint32_t kConceptName = 0x0040A043;

// What a hollow root content item keeps.
bool hollowKeeps(uint32_t tag) {
    return tag == kRelationshipType || tag == kValueType || tag == kConceptName;
}

// XPath's normalize-space over the characters a CS value can hold.
std::string normalizeSpace(std::string_view text) {
    // Runs of blanks between characters collapse to one space, and leading and trailing runs
    // vanish: "  SEPARATE \t X " gives "SEPARATE X", because a pending space is only written
    // before a later character.
    std::string out;
    bool space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !out.empty();
            continue;
        }
        if (space) {
            out += ' ';
            space = false;
        }
        out += c;
    }
    return out;
}

}  // namespace

// Holds the open root list and message buffer shared by every document this builder makes, so the
// root list is taken out once, however many documents follow.
struct ReportBuilder::State {
    State(DCMHandle* list, const BuildOptions& opts)
        : options(opts), text(room.data(), room.size()), converter(nullptr, text) {
        converter.setIndentation(opts.indentation);
        // An unusable handle leaves root empty, so ok() is false and every build call returns
        // nullptr.
        if (list == nullptr || list->object == nullptr || list->kind != DCM_KIND_ELEMLIST) {
            text.line("DCMXMLConv - not an element list");
            return;
        }
        Level level;
        level.depth = 0;
        level.topLevel = true;
        level.byteOrder = opts.byteOrder;
        root = std::make_unique<Converter::OpenList>(converter, list, level);
        // The OpenList has already written its message; dropping it marks the builder unusable.
        if (!root->ok()) {
            root.reset();
            return;
        }
        for (DCMHandle& h : root->elements()) {
            uint32_t tag = 0;
            // Only the first element with the content sequence tag is checked. If it is not a
            // sequence, or its count cannot be read, contentSequence stays null and that element
            // is converted like any other.
            if (DCM_GetElemTag(&h, &tag) == 0 && tag == kContentSequence) {
                int isSq = 0;
                uint32_t count = 0;
                if (DCM_IsElemSQ(&h, &isSq) == 0 && isSq != 0 && DCM_GetSQCount(&h, &count) == 0) {
                    contentSequence = &h;
                    contentCount = count;
                }
                break;
            }
        }
    }

    // A fresh report document to build into, with its own name dictionary.
    XmlDocPtr begin(xmlNodePtr& rootNode) {
        XmlDocPtr doc = newReportDocument(
            rootNode, options.incomplete ? options.incomplete->c_str() : nullptr);
        if (doc) {
            converter.setDocument(doc.get());
        }
        return doc;
    }

    // The root's elements under rootNode (without sequences other than the content sequence
    // unless sequences is set); the content sequence's items through items.
    template <typename Items>
    void convertRoot(xmlNodePtr rootNode, Items&& items, bool sequences = true) {
        const Level& level = root->level();
        for (DCMHandle& h : root->elements()) {
            uint32_t tag = 0;
            int isSq = 0;
            const DCMStatus tagStatus = DCM_GetElemTag(&h, &tag);
            // An element whose tag cannot be read is left out. Its message is written only when
            // sequences is set, so contentItems passes over such elements without a message.
            if (tagStatus != 0) {
                if (sequences) {
                    converter.statusLine("DCMXMLConv - Cannot get tag of elem - ", tagStatus);
                }
            } else if (&h != contentSequence && !sequences &&
                       (DCM_IsElemSQ(&h, &isSq) != 0 || isSq != 0)) {
                // Sequences other than the content sequence are dropped, and so is any element
                // whose SQ test fails.
                continue;
            } else if (&h == contentSequence) {
                xmlNodePtr seq = converter.startElement(tag, rootNode, level);
                if (seq != nullptr) {
                    items(seq);
                    // The sequence's closing indentation sits one level deeper than the root's and
                    // follows all the items the callback added.
                    converter.addIndent(seq, level.depth + 1);
                }
            } else if ((tag & 0xFFFFu) != 0) {
                // Elements with element number zero, the group lengths the list hands out, are not
                // written.
                converter.convertElem(&h, tag, rootNode, level);
            }
        }
        converter.addIndent(rootNode, level.depth);
    }

    // Root content item index under seq, whole or with only what a hollow item keeps.
    void convertItem(std::size_t index, xmlNodePtr seq, const KeepWhole* keepWhole) {
        Level inner = root->level();
        inner.topLevel = false;
        // Depth 2: the root is 0 and the content sequence 1, so each Item sits two tabs in.
        inner.depth = 2;
        converter.addIndent(seq, inner.depth);
        xmlNodePtr item = converter.newItem();
        // When libxml2 cannot make the Item, nothing is added for this index.
        if (item == nullptr) {
            return;
        }
        xmlAddChild(seq, item);
        DCMHandle itemList{DCM_KIND_NONE, nullptr};
        const DCMStatus got =
            DCM_GetSQItem(contentSequence, static_cast<uint32_t>(index), &itemList);
        // The Item element already sits in seq and stays there, empty, with the message explaining
        // why.
        if (got != 0) {
            converter.statusLine("DCMXMLConv - Cannot get SQ - ", got);
            return;
        }
        if (keepWhole == nullptr) {
            (void)converter.listToNode(&itemList, item, inner);
            return;
        }
        bool whole = false;
        // The OpenList lives only for this if statement, so its elements are back in the item
        // before listToNode takes the same list again.
        if (Converter::OpenList open(converter, &itemList, inner); open.ok()) {
            for (DCMHandle& h : open.elements()) {
                uint32_t tag = 0;
                if (DCM_GetElemTag(&h, &tag) == 0 && tag == kRelationshipType) {
                    // keepWhole sees the relationship type with normalized spaces. When the item
                    // has none, or its list cannot be opened, whole stays false and the item is
                    // cut down.
                    whole = (*keepWhole)(normalizeSpace(converter.rawText(&h)));
                    break;
                }
            }
        }
        // A refused item keeps only its relationship type, value type and concept name. Any
        // sequences under them are still converted whole, because the filter applies only to this
        // list.
        const TagFilter hollow = hollowKeeps;
        (void)converter.listToNode(&itemList, item, inner, whole ? nullptr : &hollow);
    }

    BuildOptions options;
    // room is declared before text, so it exists when text is built over it; reordering these
    // fields would hand MessageText an unconstructed buffer.
    std::array<char, DCMXMLCONV_MESSAGE_ROOM> room{};
    MessageText text;
    Converter converter;
    std::unique_ptr<Converter::OpenList> root;
    // Points into root's element vector and is matched by address in convertRoot; null when the
    // content sequence is absent or unusable.
    DCMHandle* contentSequence = nullptr;
    std::size_t contentCount = 0;
};

ReportBuilder::ReportBuilder(DCMHandle* list, const BuildOptions& options)
    : state_(std::make_unique<State>(list, options)) {}

ReportBuilder::~ReportBuilder() = default;

bool ReportBuilder::ok() const noexcept {
    return state_->root != nullptr;
}

std::string ReportBuilder::messages() const {
    // MessageText keeps the buffer NUL-terminated within its room, so this copies up to the first
    // NUL.
    return std::string(state_->room.data());
}

bool ReportBuilder::complete() const noexcept {
    // False once any node could not be allocated in any document built so far.
    return !state_->converter.allocationFailed();
}

std::size_t ReportBuilder::contentItemCount() const noexcept {
    return state_->contentCount;
}

XmlDocPtr ReportBuilder::whole() {
    if (!ok()) {
        return nullptr;
    }
    xmlNodePtr rootNode = nullptr;
    XmlDocPtr doc = state_->begin(rootNode);
    if (doc) {
        state_->convertRoot(rootNode, [&](xmlNodePtr seq) {
            for (std::size_t i = 0; i < state_->contentCount; ++i) {
                state_->convertItem(i, seq, nullptr);
            }
        });
    }
    return doc;
}

XmlDocPtr ReportBuilder::frame(const KeepWhole& keepWhole) {
    if (!ok()) {
        return nullptr;
    }
    xmlNodePtr rootNode = nullptr;
    XmlDocPtr doc = state_->begin(rootNode);
    if (doc) {
        state_->convertRoot(rootNode, [&](xmlNodePtr seq) {
            for (std::size_t i = 0; i < state_->contentCount; ++i) {
                state_->convertItem(i, seq, &keepWhole);
            }
        });
    }
    return doc;
}

XmlDocPtr ReportBuilder::contentItems(std::size_t first, std::size_t count) {
    if (!ok()) {
        return nullptr;
    }
    xmlNodePtr rootNode = nullptr;
    XmlDocPtr doc = state_->begin(rootNode);
    if (!doc) {
        return doc;
    }
    // The root's attributes that are no sequences (the document's kind, value type, ...) come
    // along: small, and what a stylesheet asks of the root while it shows the items.
    const std::size_t end = first < state_->contentCount
                                ? first + std::min(count, state_->contentCount - first)
                                : first;
    // end is clamped so first + count cannot run past the item count or overflow: with 8 items,
    // first 5 and count 10, end is 5 + min(10, 3) = 8; with first at or past 8, end equals first
    // and no item is converted.
    state_->convertRoot(
        rootNode,
        [&](xmlNodePtr seq) {
            for (std::size_t i = first; i < end; ++i) {
                state_->convertItem(i, seq, nullptr);
            }
        },
        /*sequences=*/false);
    return doc;
}

}  // namespace xmlconv
