// One conversion: the document being written, the caller's message text and
// what the walk keeps between elements (looked-up names, text decoders).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <libxml/tree.h>

#include "dcm/byte_order.h"
#include "dcm/dataset_view.h"
#include "dcm/dcm_api.h"
#include "dicomtext/charset.h"
#include "message_text.h"
#include "xml_writer.h"

namespace xmlconv {

using dicomtext::Charset;
using dicomtext::TextDecoder;
using dicomtext::TextKind;

// What holds for the elements of one list: its depth below the root, the
// character set its texts are in and the byte order of its values.
struct Level {
    int depth = 0;          // depth of the parent node (root = 0)
    bool topLevel = false;  // the data set itself, not an item
    Charset charset;
    int byteOrder = dcm::kLittleEndian;  // dcm::kBigEndian, or any other value for little endian
};

// Which elements of one list are converted (by tag); the others are left out.
using TagFilter = std::function<bool(uint32_t tag)>;

class Converter {
public:
    Converter(xmlDocPtr doc, MessageText& messages) : doc_(doc), messages_(messages) {}

    // Writes the document through sink while it is built: each element is
    // written and freed as soon as it is complete.
    // sink writes this converter's document: the written text nodes it
    // hands back for reuse belong to it.
    void streamTo(TreeStreamer* sink) noexcept { sink_ = sink; }
    // Builds into another document from here on.
    void setDocument(xmlDocPtr doc);
    // Whether the text nodes that indent the file are made (on by default).
    void setIndentation(bool on) noexcept { indent_ = on; }

    // Returns 0 done, 1 when the temporary list cannot be made. With only,
    // the elements of this list (not those below them) whose tag it refuses
    // are left out.
    [[nodiscard]] int listToNode(DCMHandle* list, xmlNodePtr parent, const Level& level,
                                 const TagFilter* only = nullptr);
    // Returns 0 done, 2 when the item count cannot be read.
    [[nodiscard]] int sqToNode(DCMHandle* elem, xmlNodePtr parent, const Level& level);

    // The elements of a data set, taken out of its list while this lives and
    // put back in the same order afterwards, with the level they are read at
    // (its character set and byte order).
    class OpenList;

    // Converts one element of an open list under parent.
    void convertElem(DCMHandle* elem, uint32_t tag, xmlNodePtr parent, const Level& level);
    // The element node for tag, named from the dictionary, appended to parent after its
    // indentation; dictVr gets the dictionary's VR. nullptr when it cannot be made.
    xmlNodePtr startElement(uint32_t tag, xmlNodePtr parent, const Level& level,
                            VRCode* dictVr = nullptr);
    // The value bytes of an element up to the first NUL, as they are stored; empty when they
    // cannot be read.
    [[nodiscard]] std::string rawText(DCMHandle* elem);
    void addIndent(xmlNodePtr parent, int tabs);
    // A new Item element (not yet attached).
    xmlNodePtr newItem();
    void statusLine(const char* prefix, DCMStatus status) noexcept;
    [[nodiscard]] xmlDocPtr document() const noexcept { return doc_; }
    // True once libxml2 could not make a node (out of memory): the document lacks parts.
    [[nodiscard]] bool allocationFailed() const noexcept { return allocationFailed_; }

private:
    class Drained;
    struct DictEntry {
        std::string name;
        VRCode vr = 0;
        const xmlChar* shared = nullptr;  // the name in the document's dictionary
    };

    [[nodiscard]] Level levelOf(std::vector<DCMHandle>& elems, const Level& outer);
    void setValueText(DCMHandle* elem, xmlNodePtr node, VRCode vr, const Level& level,
                      int byteOrder);
    void setStringText(DCMHandle* elem, xmlNodePtr node, VRCode vr, uint32_t length,
                       const Level& level);
    void setHexText(DCMHandle* elem, xmlNodePtr node, uint32_t length, int byteOrder);
    void setNumberText(DCMHandle* elem, xmlNodePtr node, dcm::VRTraits::Numbers numbers,
                       int byteOrder);
    void setTagText(DCMHandle* elem, xmlNodePtr node, uint32_t count, int byteOrder);
    void setWideIntegerText(DCMHandle* elem, xmlNodePtr node, uint32_t count, bool isSigned,
                            int byteOrder);
    const DictEntry& lookup(uint32_t tag, DictEntry& failed);
    void addText(xmlNodePtr parent, std::string_view text);
    [[nodiscard]] bool readRaw(DCMHandle* elem, uint32_t length, std::string& bytes);

    [[nodiscard]] bool streamHex(DCMHandle* elem, xmlNodePtr node, uint32_t length, int byteOrder);

    xmlDocPtr doc_;
    MessageText& messages_;
    TreeStreamer* sink_ = nullptr;
    bool indent_ = true;
    bool allocationFailed_ = false;
    TextDecoder decoder_{dicomtext::Repertoire::Xml};
    std::unordered_map<uint32_t, DictEntry> names_;
    std::string indentText_;             // "\n" and the tabs of the deepest indent so far
    const xmlChar* itemName_ = nullptr;  // "Item", in the dictionary
    std::string raw_;
    std::string text_;
};

class Converter::OpenList {
public:
    // ok() is false when the temporary list cannot be made (the message says so).
    OpenList(Converter& converter, DCMHandle* list, const Level& outer);
    ~OpenList();
    OpenList(const OpenList&) = delete;
    OpenList& operator=(const OpenList&) = delete;

    [[nodiscard]] bool ok() const noexcept { return drained_ != nullptr; }
    [[nodiscard]] const Level& level() const noexcept { return level_; }
    // The elements in tag order (group lengths included, as the list hands them out).
    [[nodiscard]] std::vector<DCMHandle>& elements();
    // Puts one element back early; its handle ends empty.
    void putBack(DCMHandle& elem) noexcept;

private:
    std::unique_ptr<Drained> drained_;
    Level level_;
};

}  // namespace xmlconv
