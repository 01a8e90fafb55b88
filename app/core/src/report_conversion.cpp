#include "appcore/report_conversion.h"

#include <array>
#include <cstring>

#include "dcm/dcm_api.h"
#include "xmlconv/xml_converter.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::app {

namespace {

constexpr int kStoredByteOrder = 2;  // values come out as they are stored
constexpr DCMStatus kFileIncomplete = 1118;  // DCM_ReadFile: the file ends early, list handed out

// Owns the element list DCM_ReadFile makes until the conversion is over.
class ElemListGuard {
public:
    ElemListGuard() = default;
    ~ElemListGuard() {
        if (m_list.object != nullptr) {
            (void)DCM_DestroyElemList(&m_list);
        }
    }
    ElemListGuard(const ElemListGuard&) = delete;
    ElemListGuard& operator=(const ElemListGuard&) = delete;
    DCMHandle* get() { return &m_list; }

private:
    DCMHandle m_list{DCM_KIND_NONE, nullptr};
};

std::string statusText(DCMStatus status) {
    const char* text = nullptr;
    if (DCM_GetStatusText(status, &text) != 0 || text == nullptr) {
        return "status " + std::to_string(status);
    }
    return text;
}

// What the reader found, and where ("value of (0008,0104) at byte 5012 runs past the end of the
// file (30 bytes declared, 21 left)"), or empty.
std::string readDetail(DCMStatus status) {
    DCMReadError detail{};
    if (DCM_GetLastReadError(&detail) == 0 && detail.status == status) {
        return detail.text;
    }
    return {};
}

// "Read Dicom SR File error - No DICOM file: <detail>": the status text, then the detail.
std::string readErrorMessage(DCMStatus status, const std::string& detail) {
    std::string message = "Read Dicom SR File error - ";
    message += statusText(status);
    if (!detail.empty()) {
        message += ": ";
        message += detail;
    }
    return message;
}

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
    ElemListGuard list;
    const DCMStatus status = DCM_ReadFile(dicomPath.c_str(), list.get());
    const bool incomplete = status == kFileIncomplete;
    const std::string detail = readDetail(status);
    if (status != 0 && !incomplete) {
        return {false, false, readErrorMessage(status, detail), false};
    }
    if (proceed && !proceed()) {
        return {false, false, {}, true};
    }
    (void)::unlink(xmlPath.c_str());
    std::array<char, DCMXMLCONV_MESSAGE_ROOM> messages{};
    const int converted =
        incomplete ? DCMXMLConv_ListToFileIncomplete(list.get(), xmlPath.c_str(), messages.data(),
                                                     messages.size(), kStoredByteOrder,
                                                     detail.c_str())
                   : DCMXMLConv_ListToFileSized(list.get(), xmlPath.c_str(), messages.data(),
                                                messages.size(), kStoredByteOrder);
    if (converted != 0 || !savedFresh(xmlPath, messages.data())) {
        return {false, false,
                "cannot convert elemlist to xml file - " + std::string(messages.data())};
    }
    if (incomplete) {
        return {true, true, readErrorMessage(status, detail), false};
    }
    return {true, false, {}, false};
}

}  // namespace tarvex::app
