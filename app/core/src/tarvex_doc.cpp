#include "appcore/tarvex_doc.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "appcore/ini_profile.h"
#include "dcm/dcm_api.h"
#include "platform/file_system.h"
#include "platform/message_sink.h"
#include "xmlconv/xml_converter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::app {

namespace {

constexpr const char* kStylesheetCopyName = "SRParser.xsl";
constexpr int kStoredByteOrder = 2;  // values come out as they are stored

void tell(const std::string& text) {
    platform::showMessage(text, platform::MessageIcon::None);
}

// The check the document framework makes before an open: the path names a readable file.
bool canOpenForReading(const std::string& path, std::string& reason) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool isFolder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    if (isFolder) {
        reason = std::strerror(EISDIR);
        return false;
    }
    return true;
}

// Owns an element list handle from DCM_ReadFile until the end of the open.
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

// The converter reports a failed save only in its messages; a directory or other non-file
// left at the path also means nothing readable was saved.
bool savedFresh(const std::string& xmlPath, const char* messages) {
    if (std::strstr(messages, "Failed to save DOM to file: ") != nullptr) {
        return false;
    }
    struct stat info {};
    return ::stat(xmlPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string statusText(DCMStatus status) {
    const char* text = nullptr;
    if (DCM_GetStatusText(status, &text) != 0 || text == nullptr) {
        return "status " + std::to_string(status);
    }
    return text;
}

}  // namespace

bool CTarvexDoc::open(const std::string& path) {
    if (!openInto(path)) {
        return false;
    }
    if (!path.empty()) {
        m_strPath = path;
    }
    return true;
}

void CTarvexDoc::newDocument() {
    m_strPath.clear();
}

std::string CTarvexDoc::title() const {
    return m_strPath.empty() ? std::string("Untitled") : platform::fileNameOfPath(m_strPath);
}

bool CTarvexDoc::openInto(const std::string& path) {
    if (path.empty()) {
        return true;
    }
    std::string reason;
    if (!canOpenForReading(path, reason)) {
        tell("Cannot open " + path + " - " + reason);
        return false;
    }

    std::string temp;
    if (!platform::privateTempFolder(temp, reason)) {
        tell("Cannot use the temporary folder - " + reason);
        return false;
    }
    std::string stylesheet;
    if (CIniProfile* ini = CIniProfile::Get()) {
        (void)ini->Read("General", "XMLFileName", stylesheet);
    }
    if (stylesheet.empty() ||
        !platform::copyFileReplacing(stylesheet, temp + kStylesheetCopyName, reason)) {
        tell("invalidate xsl file.");
        return true;
    }

    const std::string target = temp + platform::fileNameOfPath(path);
    if (path.find(".xml") != std::string::npos) {
        if (!platform::copyFileReplacing(path, target, reason)) {
            tell("invalidate xsl file.");
            return true;
        }
        if (m_pView != nullptr) {
            m_pView->navigate(target);
        }
        return true;
    }

    ElemListGuard list;
    DCMStatus status = DCM_ReadFile(path.c_str(), list.get());
    if (status != 0) {
        tell("Read Dicom SR File error - " + statusText(status));
        return false;
    }

    // An older report of the same name must not stand in for this one when the save fails:
    // it is removed first, and the open fails unless a fresh file was saved.
    const std::string xmlPath = target + ".xml";
    (void)::unlink(xmlPath.c_str());
    std::array<char, DCMXMLCONV_MESSAGE_ROOM> messages{};
    int converted = DCMXMLConv_ListToFileSized(list.get(), xmlPath.c_str(), messages.data(),
                                               messages.size(), kStoredByteOrder);
    if (converted != 0 || !savedFresh(xmlPath, messages.data())) {
        tell("cannot convert elemlist to xml file - " + std::string(messages.data()));
        return false;
    }
    if (m_pView != nullptr) {
        m_pView->navigate(xmlPath);
    }
    return true;
}

}  // namespace tarvex::app
