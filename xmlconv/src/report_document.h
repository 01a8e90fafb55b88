// The start of every report document: the xml-stylesheet instruction naming "SRParser.xsl", the
// comment and the root element DICOMXMLConverted created="using DCMXMConv", with a name
// dictionary of its own (names repeat thousands of times: one copy of each).
#pragma once

#include <libxml/tree.h>

#include "xmlconv/report_builder.h"

namespace xmlconv {

// The document, its root in root; nullptr when libxml2 cannot make it.
XmlDocPtr newReportDocument(xmlNodePtr& root);

}  // namespace xmlconv
