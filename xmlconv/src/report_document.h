// The start of every report document: the xml-stylesheet instruction naming "SRParser.xsl", for
// a file that ends early the instruction that says so, the comment and the root element DICOMXMLConverted created="using DCMXMConv", with a name
// dictionary of its own (names repeat thousands of times: one copy of each).
#pragma once

#include <libxml/tree.h>

#include "xmlconv/report_builder.h"

namespace xmlconv {

// The document, its root in root; nullptr when libxml2 cannot make it. incomplete: the text of
// the instruction that marks a file that ends early, or nullptr.
XmlDocPtr newReportDocument(xmlNodePtr& root, const char* incomplete = nullptr);

}  // namespace xmlconv
