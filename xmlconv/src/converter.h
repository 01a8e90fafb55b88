// One conversion: the document being written, the caller's message text and
// what the walk keeps between elements (looked-up names, text decoders).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <libxml/tree.h>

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
    int byteOrder = 2;  // 4 big endian, any other value little endian
};

class Converter {
public:
    Converter(xmlDocPtr doc, MessageText& messages) : doc_(doc), messages_(messages) {}

    // Writes the document through sink while it is built: each element is
    // written and freed as soon as it is complete.
    void streamTo(TreeStreamer* sink) noexcept { sink_ = sink; }

    // Returns 0 done, 1 when the temporary list cannot be made.
    [[nodiscard]] int listToNode(DCMHandle* list, xmlNodePtr parent, const Level& level);
    // Returns 0 done, 2 when the item count cannot be read.
    [[nodiscard]] int sqToNode(DCMHandle* elem, xmlNodePtr parent, const Level& level);

private:
    class Drained;
    struct DictEntry {
        std::string name;
        VRCode vr = 0;
        const xmlChar* shared = nullptr;  // the name in the document's dictionary
    };

    void convertElem(DCMHandle* elem, uint32_t tag, xmlNodePtr parent, const Level& level);
    void setValueText(DCMHandle* elem, xmlNodePtr node, VRCode vr, const Level& level,
                      int byteOrder);
    void setStringText(DCMHandle* elem, xmlNodePtr node, VRCode vr, uint32_t length,
                       const Level& level);
    void setHexText(DCMHandle* elem, xmlNodePtr node, uint32_t length, int byteOrder);
    void setNumberText(DCMHandle* elem, xmlNodePtr node, VRCode vr, int byteOrder);
    void setTagText(DCMHandle* elem, xmlNodePtr node, uint32_t count, int byteOrder);
    void setWideIntegerText(DCMHandle* elem, xmlNodePtr node, uint32_t count, bool isSigned,
                            int byteOrder);
    const DictEntry& lookup(uint32_t tag, DictEntry& failed);
    void addIndent(xmlNodePtr parent, int tabs);
    void addText(xmlNodePtr parent, const std::string& text);
    void statusLine(const char* prefix, DCMStatus status) noexcept;
    [[nodiscard]] bool readRaw(DCMHandle* elem, uint32_t length, std::string& bytes);

    [[nodiscard]] bool streamHex(DCMHandle* elem, xmlNodePtr node, uint32_t length, int byteOrder);

    xmlDocPtr doc_;
    MessageText& messages_;
    TreeStreamer* sink_ = nullptr;
    TextDecoder decoder_{dicomtext::Repertoire::Xml};
    std::unordered_map<uint32_t, DictEntry> names_;
    std::vector<const xmlChar*> indents_;  // "\n" + tabs per depth, in the dictionary
    std::string raw_;
    std::string text_;
};

}  // namespace xmlconv
