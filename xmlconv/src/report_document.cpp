/*
 * Builds the start of a report document: a new libxml2 document with its own name dictionary, the
 * stylesheet instruction, the optional early-end instruction, the comment, and the root element
 * with its created attribute. They are added in the order they appear before the root. When any
 * part cannot be made, the result is nullptr.
 */
#include "report_document.h"

#include <string>

#include <libxml/dict.h>

#include "xmlconv/xml_converter.h"

namespace xmlconv {

namespace {

const xmlChar* xstr(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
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

}  // namespace

XmlDocPtr newReportDocument(xmlNodePtr& root, const char* incomplete) {
    XmlDocPtr doc(xmlNewDoc(xstr("1.0")));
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
    // None of these nodes is attached yet, so they are freed here. xmlFreeNode ignores null, so
    // only the nodes that were made are released.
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
        // The stylesheet instruction is already in the document and goes with it; only the
        // detached comment and root are freed here.
        if (note == nullptr) {
            xmlFreeNode(comment);
            xmlFreeNode(root);
            return nullptr;
        }
        xmlAddChild(reinterpret_cast<xmlNodePtr>(doc.get()), note);
    }
    xmlAddChild(reinterpret_cast<xmlNodePtr>(doc.get()), comment);
    // The comment is already attached at this point, so only the detached root needs freeing on
    // failure.
    if (xmlNewProp(root, xstr("created"), xstr("using DCMXMConv")) == nullptr) {
        xmlFreeNode(root);
        return nullptr;
    }
    xmlDocSetRootElement(doc.get(), root);
    return doc;
}

}  // namespace xmlconv
