#include "appcore/tarvex_doc.h"

#include <cctype>
#include <string_view>

#include "appcore/ini_profile.h"
#include "appcore/report_conversion.h"
#include "platform/file_system.h"
#include "platform/message_sink.h"

namespace tarvex::app {

namespace {

constexpr const char* kStylesheetCopyName = "SRParser.xsl";

void tell(const std::string& text) {
    platform::showMessage(text, platform::MessageIcon::None);
}

bool endsWithNoCase(const std::string& text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = text[text.size() - suffix.size() + i];
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(c))) != suffix[i]) {
            return false;
        }
    }
    return true;
}

// A report saved as HTML (by tarvex-convert or a browser) needs no conversion or stylesheet.
bool isHtmlReport(const std::string& path) {
    return endsWithNoCase(path, ".html") || endsWithNoCase(path, ".htm");
}

}  // namespace

bool CTarvexDoc::open(const std::string& requested) {
    // A copy: the caller's text may live in the view, which the open changes.
    const std::string path = requested;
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
    // The check the document framework makes before an open.
    if (!platform::canReadRegularFile(path, reason)) {
        tell("Cannot open " + path + " - " + reason);
        return false;
    }
    if (isHtmlReport(path)) {
        // Shown from where it is, so that what sits beside it (pictures, CSS) is found.
        if (m_pView != nullptr) {
            m_pView->navigate(path);
        }
        return true;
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

    const std::string xmlPath = target + ".xml";
    ConversionOutcome outcome = convertToXml(path, xmlPath);
    if (!outcome.ok) {
        tell(outcome.message);
        return false;
    }
    if (m_pView != nullptr) {
        m_pView->navigate(xmlPath);
    }
    return true;
}

}  // namespace tarvex::app
