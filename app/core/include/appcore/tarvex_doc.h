// The viewer's one document: the path of the report it shows, and its title.
//
// open() runs the whole open in place (open_pipeline.h), shows a failure's message through
// the platform message sink and points the view at the page; a failed open, including a
// stylesheet that cannot be copied, leaves the previous document current and the view as it
// was. The window runs the same steps off its UI thread and only records the outcome here
// (setPathName). No widget code lives here.
#pragma once

#include <string>

#include "appcore/report_view.h"

namespace tarvex::app {

class CTarvexDoc {
public:
    explicit CTarvexDoc(IReportView* view = nullptr) : m_pView(view) {}

    // The view pages are shown in (not owned; may be null, then nothing is shown).
    void setView(IReportView* view) { m_pView = view; }

    // Opens path. true: the path is now the document's (pathName, title) and the view shows
    // its page. false: a message was shown and the previous document stays current.
    [[nodiscard]] bool open(const std::string& path);

    // The empty, untitled document; clearing the page is the window's part.
    void newDocument();
    // Makes path the document's, after the window showed its page.
    void setPathName(const std::string& path) { m_strPath = path; }

    const std::string& pathName() const { return m_strPath; }
    // The file name of the path, or "Untitled" for a new document.
    std::string title() const;

private:
    IReportView* m_pView;
    std::string m_strPath;
};

}  // namespace tarvex::app
