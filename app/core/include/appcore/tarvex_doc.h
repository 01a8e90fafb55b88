// The viewer's one document: opening a path turns the file into a page of the report view.
//
// A DICOM file is read with the toolkit, converted into TEMP/<file name>.xml and shown; a
// path containing ".xml" is copied to TEMP/<file name> and shown as it is. TEMP is the
// user's private temporary folder, where every open first puts a copy of the configured
// stylesheet (INI General/XMLFileName) under the name "SRParser.xsl". Messages go to the
// platform message sink, one at a time, before open returns. No widget code lives here.
#pragma once

#include <string>

#include "appcore/report_view.h"

namespace tarvex::app {

class CTarvexDoc {
public:
    explicit CTarvexDoc(IReportView* view = nullptr) : m_pView(view) {}

    // The view pages are shown in (not owned; may be null, then nothing is shown).
    void setView(IReportView* view) { m_pView = view; }

    // Opens path. true: the path is now the document's (pathName, title) and, unless the
    // stylesheet could not be copied ("invalidate xsl file."), the view shows the page.
    // false: a message was shown and the previous document stays current.
    [[nodiscard]] bool open(const std::string& path);

    // The empty, untitled document; the view keeps its page.
    void newDocument();

    const std::string& pathName() const { return m_strPath; }
    // The file name of the path, or "Untitled" for a new document.
    std::string title() const;

private:
    [[nodiscard]] bool openInto(const std::string& path);

    IReportView* m_pView;
    std::string m_strPath;
};

}  // namespace tarvex::app
