// Writes a document tree to a file in the layout the libxml2 serializer uses
// (declaration without encoding, one line per top-level node, "<a/>" for an
// empty element), with UTF-8 written as it is and big texts copied in whole
// runs instead of character by character.
#pragma once

#include <libxml/tree.h>

namespace xmlconv {

// false when the file cannot be created or written completely.
[[nodiscard]] bool writeDocument(xmlDocPtr doc, const char* path);

}  // namespace xmlconv
