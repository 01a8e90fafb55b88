// The converter's entry points: argument checks, the document frame
// (declaration, stylesheet instruction, comment, root) and the save.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <libxml/tree.h>

#include "converter.h"
#include "message_text.h"
#include "pending_file.h"
#include "xml_writer.h"
#include "xmlconv/xml_converter.h"

namespace {

using xmlconv::Converter;
using xmlconv::Level;
using xmlconv::MessageText;

struct DocFree {
    void operator()(xmlDocPtr d) const noexcept { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

const xmlChar* xstr(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

bool isList(const DCMHandle* h) {
    return h != nullptr && h->object != nullptr && h->kind == DCM_KIND_ELEMLIST;
}

int depthOf(const char* indent) {
    return static_cast<int>(std::strlen(indent));
}

// Text that can stand inside a processing instruction: printable ASCII, never "?>".
std::string instructionText(const char* text) {
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        const bool closes = *c == '>' && !out.empty() && out.back() == '?';
        out += byte < 0x20 || byte > 0x7E ? '?' : closes ? ' ' : *c;
        if (closes) {
            out += '>';
        }
    }
    return out;
}

// The document with its declaration, instruction(s), comment and root, or null. incomplete: the
// text of the instruction that marks a file that ends early, or null.
DocPtr newDocument(xmlNodePtr& root, const char* incomplete) {
    DocPtr doc(xmlNewDoc(xstr("1.0")));
    if (!doc) {
        return nullptr;
    }
    // Names repeat thousands of times: keep one copy of each.
    doc->dict = xmlDictCreate();
    const std::string piData =
        std::string("type=\"text/xsl\" href=\"") + DCMXMLCONV_STYLESHEET_NAME + "\"";
    xmlNodePtr pi = xmlNewDocPI(doc.get(), xstr("xml-stylesheet"), xstr(piData.c_str()));
    xmlNodePtr comment =
        xmlNewDocComment(doc.get(), xstr("Velqorin transfered DICOM elemlist to XML DOM object."));
    root = xmlNewDocNode(doc.get(), nullptr, xstr("DICOMXMLConverted"), nullptr);
    if (doc->dict == nullptr || pi == nullptr || comment == nullptr || root == nullptr) {
        xmlFreeNode(pi);
        xmlFreeNode(comment);
        xmlFreeNode(root);
        return nullptr;
    }
    xmlAddChild(reinterpret_cast<xmlNodePtr>(doc.get()), pi);
    if (incomplete != nullptr) {
        xmlNodePtr note = xmlNewDocPI(doc.get(), xstr(DCMXMLCONV_INCOMPLETE_PI),
                                      xstr(instructionText(incomplete).c_str()));
        if (note == nullptr) {
            xmlFreeNode(comment);
            xmlFreeNode(root);
            return nullptr;
        }
        xmlAddChild(reinterpret_cast<xmlNodePtr>(doc.get()), note);
    }
    xmlAddChild(reinterpret_cast<xmlNodePtr>(doc.get()), comment);
    if (xmlNewProp(root, xstr("created"), xstr("using DCMXMConv")) == nullptr) {
        xmlFreeNode(root);
        return nullptr;
    }
    xmlDocSetRootElement(doc.get(), root);
    return doc;
}

}  // namespace

namespace {

int listToFile(DCMHandle* list, const char* xmlPath, char* messages, size_t messagesRoom,
               int byteOrder, const char* incomplete) {
    if (!isList(list) || xmlPath == nullptr || xmlPath[0] == '\0' || messages == nullptr ||
        messagesRoom == 0) {
        return 2;
    }
    MessageText text(messages, messagesRoom);
    try {
        xmlNodePtr root = nullptr;
        DocPtr doc = newDocument(root, incomplete);
        if (!doc) {
            text.replace("Failed to CreateInstance on an XML DOM\n");
            return 1;
        }
        Converter converter(doc.get(), text);
        Level level;
        level.depth = 0;
        level.topLevel = true;
        level.byteOrder = byteOrder;
        // The document goes out while it is built, so that a large report
        // never holds its whole tree; it reaches xmlPath only when complete.
        // A file that cannot be created leaves the tree whole and the save
        // below reports it.
        xmlconv::PendingFile file(xmlPath);
        std::unique_ptr<xmlconv::TreeStreamer> sink;
        if (file.file() != nullptr) {
            sink = std::make_unique<xmlconv::TreeStreamer>(file.file());
            converter.streamTo(sink.get());
        }
        if (converter.listToNode(list, root, level) != 0) {
            return 1;
        }
        bool saved = false;
        if (sink) {
            saved = sink->finish(doc.get());
            saved = saved && file.commit();  // a failed write never reaches xmlPath
        } else {
            saved = xmlconv::writeDocument(doc.get(), xmlPath);
        }
        if (!saved) {
            text.line("Failed to save DOM to file: ", xmlPath);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        text.line("DCMXMLConv - out of memory");
        return 1;
    }
}

}  // namespace

extern "C" int DCMXMLConv_ListToFileSized(DCMHandle* list, const char* xmlPath, char* messages,
                                          size_t messagesRoom, int byteOrder) {
    return listToFile(list, xmlPath, messages, messagesRoom, byteOrder, nullptr);
}

extern "C" int DCMXMLConv_ListToFileIncomplete(DCMHandle* list, const char* xmlPath,
                                               char* messages, size_t messagesRoom, int byteOrder,
                                               const char* detail) {
    return listToFile(list, xmlPath, messages, messagesRoom, byteOrder,
                      detail != nullptr ? detail : "");
}

extern "C" int DCMXMLConv_ListToFile(DCMHandle* list, const char* xmlPath, char* messages,
                                     int byteOrder) {
    return DCMXMLConv_ListToFileSized(list, xmlPath, messages, DCMXMLCONV_MESSAGE_ROOM, byteOrder);
}

namespace {

// The two node entries write under a caller's node with a fresh converter at the indentation
// depth the caller gives, and turn running out of memory into their failure line.
template <typename Write>
int writeUnderNode(xmlDocPtr doc, const char* indent, char* messages, int byteOrder, Write write) {
    MessageText text(messages, DCMXMLCONV_MESSAGE_ROOM);
    try {
        Converter converter(doc, text);
        Level level;
        level.depth = depthOf(indent);
        level.byteOrder = byteOrder;
        return write(converter, level);
    } catch (const std::bad_alloc&) {
        text.line("DCMXMLConv - out of memory");
        return 1;
    }
}

}  // namespace

extern "C" int DCMXMLConv_ListToNode(DCMHandle* list, xmlDocPtr doc, xmlNodePtr parent,
                                     const char* indent, char* messages, int byteOrder) {
    if (!isList(list) || doc == nullptr || parent == nullptr || messages == nullptr ||
        indent == nullptr) {
        return 2;
    }
    return writeUnderNode(doc, indent, messages, byteOrder, [&](Converter& c, const Level& l) {
        return c.listToNode(list, parent, l);
    });
}

extern "C" int DCMXMLConv_SQToNode(DCMHandle* elem, xmlDocPtr doc, xmlNodePtr parent,
                                   const char* indent, char* messages, int byteOrder) {
    if (elem == nullptr || elem->object == nullptr || elem->kind != DCM_KIND_ELEM ||
        doc == nullptr || parent == nullptr || messages == nullptr || indent == nullptr) {
        return 2;
    }
    return writeUnderNode(doc, indent, messages, byteOrder, [&](Converter& c, const Level& l) {
        return c.sqToNode(elem, parent, l);
    });
}
