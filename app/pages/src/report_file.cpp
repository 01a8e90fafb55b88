/*
 * Owns the element list read from a DICOM file. On a read failure it keeps a message made from the
 * toolkit's status text and read detail. It keeps the list only when the file ended early but a
 * list was still handed out, saving the detail as the incomplete note. The destructor releases any
 * list still held.
 */
#include "pages/report_file.h"

namespace tarvex::pages {

namespace {

constexpr DCMStatus kFileIncomplete = 1118;  // DCM_ReadFile: the file ends early, list handed out

std::string statusText(DCMStatus status) {
    const char* text = nullptr;
    if (DCM_GetStatusText(status, &text) != 0 || text == nullptr) {
        return "status " + std::to_string(status);
    }
    return text;
}

std::string readDetail(DCMStatus status) {
    DCMReadError detail{};
    // The last read error is used only when it belongs to this status.
    if (DCM_GetLastReadError(&detail) == 0 && detail.status == status) {
        return detail.text;
    }
    return {};
}

}  // namespace

ReportFile::ReportFile(const std::string& path) {
    const DCMStatus status = DCM_ReadFile(path.c_str(), &m_list);
    if (status == 0) {
        return;
    }
    const std::string detail = readDetail(status);
    m_message = "Read Dicom SR File error - " + statusText(status);
    if (!detail.empty()) {
        m_message += ": " + detail;
    }
    if (status == kFileIncomplete && m_list.object != nullptr) {
        m_incomplete = detail;
    } else if (m_list.object != nullptr) {
        (void)DCM_DestroyElemList(&m_list);
        m_list = DCMHandle{DCM_KIND_NONE, nullptr};
    }
}

ReportFile::~ReportFile() {
    if (m_list.object != nullptr) {
        (void)DCM_DestroyElemList(&m_list);
    }
}

}  // namespace tarvex::pages
