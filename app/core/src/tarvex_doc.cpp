#include "appcore/tarvex_doc.h"

#include "appcore/open_pipeline.h"
#include "platform/file_system.h"
#include "platform/message_sink.h"

namespace tarvex::app {

bool CTarvexDoc::open(const std::string& requested) {
    // A copy: the caller's text may live in the view, which the open changes.
    const std::string path = requested;  // NOLINT(performance-unnecessary-copy-initialization)
    const PreparedReport prepared = prepareReport(path);
    if (prepared.outcome != PreparedReport::Outcome::Ready) {
        platform::showMessage(prepared.message, platform::MessageIcon::Warning);
        return false;
    }
    if (path.empty()) {
        return true;
    }
    if (m_pView != nullptr) {
        m_pView->navigate(prepared.pagePath);
    }
    m_strPath = path;
    return true;
}

void CTarvexDoc::newDocument() {
    m_strPath.clear();
}

std::string CTarvexDoc::title() const {
    return m_strPath.empty() ? std::string("Untitled") : platform::fileNameOfPath(m_strPath);
}

}  // namespace tarvex::app
