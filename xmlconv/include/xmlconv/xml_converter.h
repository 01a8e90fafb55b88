/*
 * Element list -> XML document.
 *
 * The document holds, in order: the XML declaration, an xml-stylesheet
 * instruction naming "SRParser.xsl", a comment, and the root element
 * DICOMXMLConverted (created="using DCMXMConv") with one child element per
 * data element, named from the tag dictionary and the tag ("_%08X"), and
 * indentation text nodes between them. Sequences become Item elements.
 *
 * The source list is drained to be read and put back in the same order
 * before each call returns. Text values are decoded by the data set's
 * Specific Character Set into UTF-8; every element gets the byte order it was
 * stored in (meta group little endian, the rest as the transfer syntax in
 * (0002,0010) says, else as byteOrder says: 4 big endian, other values
 * little endian).
 *
 * Messages: each problem is appended to the caller's message text as one
 * line ending in "\n". The text never grows past its room: the sized entry
 * takes the room in bytes (NUL included); the entries without a size assume
 * DCMXMLCONV_MESSAGE_ROOM bytes.
 *
 * Return values: 0 done (for the file entries: the document was built,
 * whether or not the save worked; a failed save is in the messages), 1 no
 * document or temporary list could be made, 2 an argument is missing (and,
 * for DCMXMLConv_SQToNode, the item count could not be read).
 */
#ifndef XMLCONV_XML_CONVERTER_H
#define XMLCONV_XML_CONVERTER_H

#include <libxml/tree.h>

#include "dcm/dcm_api.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Room of the message text the unsized entries write into. */
#define DCMXMLCONV_MESSAGE_ROOM 1024

/* File name the xml-stylesheet instruction points at (no directory). */
#define DCMXMLCONV_STYLESHEET_NAME "SRParser.xsl"

int DCMXMLConv_ListToFile(DCMHandle* list, const char* xmlPath, char* messages, int byteOrder);

/* As DCMXMLConv_ListToFile, with the room of the message text in bytes. */
int DCMXMLConv_ListToFileSized(DCMHandle* list, const char* xmlPath, char* messages,
                               size_t messagesRoom, int byteOrder);

/* Name of the processing instruction that marks the report of a file that
 * ends early; its text says what the reader found. */
#define DCMXMLCONV_INCOMPLETE_PI "tarvex-incomplete"

/* As DCMXMLConv_ListToFileSized, for a list read from a file that ends early:
 * a DCMXMLCONV_INCOMPLETE_PI instruction holding detail (made safe for an
 * instruction: no "?>", no control characters, ASCII) follows the
 * xml-stylesheet instruction, so whatever shows the report can say that it is
 * incomplete, whichever stylesheet renders it. */
int DCMXMLConv_ListToFileIncomplete(DCMHandle* list, const char* xmlPath, char* messages,
                                    size_t messagesRoom, int byteOrder, const char* detail);

/* Writes the elements of list under parent; indent holds one tab per level of
 * the parent's depth. */
int DCMXMLConv_ListToNode(DCMHandle* list, xmlDocPtr doc, xmlNodePtr parent, const char* indent,
                          char* messages, int byteOrder);

/* Writes one Item element per item of the sequence element elem under
 * parent; indent holds one tab per level of the sequence element's depth. */
int DCMXMLConv_SQToNode(DCMHandle* elem, xmlDocPtr doc, xmlNodePtr parent, const char* indent,
                        char* messages, int byteOrder);

#ifdef __cplusplus
}
#endif

#endif /* XMLCONV_XML_CONVERTER_H */
