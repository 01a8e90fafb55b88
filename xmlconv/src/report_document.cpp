#include "report_document.h"

#include <string>

#include <libxml/dict.h>

#include "xmlconv/xml_converter.h"

namespace xmlconv {

namespace {

const xmlChar* xstr(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

}  // namespace

XmlDocPtr newReportDocument(xmlNodePtr& root) {
    XmlDocPtr doc(xmlNewDoc(xstr("1.0")));
    if (!doc) {
        return nullptr;
    }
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
    xmlAddChild(reinterpret_cast<xmlNodePtr>(doc.get()), comment);
    if (xmlNewProp(root, xstr("created"), xstr("using DCMXMConv")) == nullptr) {
        xmlFreeNode(root);
        return nullptr;
    }
    xmlDocSetRootElement(doc.get(), root);
    return doc;
}

}  // namespace xmlconv
