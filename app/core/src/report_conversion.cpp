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
    DCMStatus status = DCM_ReadFile(dicomPath.c_str(), list.get());
    if (status != 0) {
        return {false, "Read Dicom SR File error - " + statusText(status)};
    }
    if (proceed && !proceed()) {
        return {false, {}, true};
    }
    (void)::unlink(xmlPath.c_str());
    std::array<char, DCMXMLCONV_MESSAGE_ROOM> messages{};
    int converted = DCMXMLConv_ListToFileSized(list.get(), xmlPath.c_str(), messages.data(),
                                               messages.size(), kStoredByteOrder);
    if (converted != 0 || !savedFresh(xmlPath, messages.data())) {
        return {false, "cannot convert elemlist to xml file - " + std::string(messages.data())};
    }
    return {true, {}, false};
}

}  // namespace tarvex::app
