#include <array>
#include <cstring>

#include <libxml/parser.h>

#include "dcm/core/elem_list.h"
#include "dcm/dcm_api.h"
#include "fuzz_bodies.h"
#include "fuzz_support.h"
#include "xmlconv/xml_converter.h"

namespace tarvex::fuzz {

std::string ReadAndConvert(const uint8_t* data, size_t size) {
    useBundledDictionary();
    if (size > UINT32_MAX) {
        return {};
    }
    DCMHandle list{DCM_KIND_NONE, nullptr};
    const DCMStatus status = DCM_ReadMemory(data, static_cast<uint32_t>(size), &list);
    DCMReadError error{};
    if (DCM_GetLastReadError(&error) != 0 || error.status != status ||
        std::memchr(error.text, '\0', sizeof error.text) == nullptr) {
        return "the read's detail does not match its status";
    }
    if ((status == 0) != (error.text[0] == '\0')) {
        return "a read's detail is missing, or given for a read that succeeded";
    }
    // A file that ends early hands out what was read, and the viewer shows it.
    const bool handedOut = status == 0 || status == 1118;
    if (handedOut != (list.object != nullptr)) {
        return handedOut ? "a read handed out no list" : "a failed read handed out a list";
    }
    if (!handedOut) {
        return {};
    }
    // What was read, written in each kind and read again, is what was read.
    if (std::string problem = WriteBack(*static_cast<dcm::DCMElemList*>(list.object));
        !problem.empty()) {
        (void)DCM_DestroyElemList(&list);
        return problem;
    }
    const std::string xmlPath = scratchFolder() + "report.xml";
    std::array<char, DCMXMLCONV_MESSAGE_ROOM> messages{};
    const int converted =
        DCMXMLConv_ListToFileSized(&list, xmlPath.c_str(), messages.data(), messages.size(), 2);
    const bool destroyed = DCM_DestroyElemList(&list) == 0;
    if (!destroyed) {
        return "the list could not be destroyed after the conversion";
    }
    if (std::memchr(messages.data(), '\0', messages.size()) == nullptr) {
        return "the message text lost its terminating NUL";
    }
    if (converted != 0 || std::strstr(messages.data(), "Failed to save") != nullptr) {
        return {};
    }
    // What the converter saved must be well-formed XML: the stylesheet step reads it next.
    xmlDocPtr doc =
        xmlReadFile(xmlPath.c_str(), nullptr,
                    XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
        return "the converted document is not well-formed XML";
    }
    xmlFreeDoc(doc);
    return {};
}

}  // namespace tarvex::fuzz
