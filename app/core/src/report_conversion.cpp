#include "appcore/report_conversion.h"

#include <array>
#include <cstring>

#include "dcm/byte_order.h"
#include "pages/report_file.h"
#include "xmlconv/xml_converter.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::app {

namespace {

constexpr int kStoredByteOrder = dcm::kLittleEndian;  // values come out as they are stored

// The converter reports a failed save only in its messages; a folder or other non-file
// left at the path also means nothing readable was saved.
bool savedFresh(const std::string& xmlPath, const char* messages) {
    if (std::strstr(messages, "Failed to save DOM to file: ") != nullptr) {
        return false;
    }
    struct stat info {};
    return ::stat(xmlPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

ConversionOutcome convertToXml(const std::string& dicomPath, const std::string& xmlPath,
                               const std::function<bool()>& proceed) {
    pages::ReportFile file(dicomPath);
    if (!file.ok()) {
        return {false, false, file.message(), false};
    }
    if (proceed && !proceed()) {
        return {false, false, {}, true};
    }
    (void)::unlink(xmlPath.c_str());
    std::array<char, DCMXMLCONV_MESSAGE_ROOM> messages{};
    const bool incomplete = file.incomplete().has_value();
    const int converted =
        incomplete ? DCMXMLConv_ListToFileIncomplete(file.list(), xmlPath.c_str(),
                                                     messages.data(), messages.size(),
                                                     kStoredByteOrder, file.incomplete()->c_str())
                   : DCMXMLConv_ListToFileSized(file.list(), xmlPath.c_str(), messages.data(),
                                                messages.size(), kStoredByteOrder);
    if (converted != 0 || !savedFresh(xmlPath, messages.data())) {
        return {false, false,
                "cannot convert elemlist to xml file - " + std::string(messages.data())};
    }
    if (incomplete) {
        return {true, true, file.message(), false};
    }
    return {true, false, {}, false};
}

}  // namespace tarvex::app
