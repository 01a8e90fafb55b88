// The page the view shows for a file: a report XML transformed by the stylesheet its
// xml-stylesheet instruction names, or any other file as it is. A failed transform gives
// an error page with every message libxslt and libxml2 raised, never a blank page.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarvex::app {

struct ReportPage {
    std::string sourcePath;  // absolute path of the file the page was made from
    bool transformed = false;  // html holds the page; otherwise the file is shown as it is
    std::string html;
    bool errorPage = false;  // html explains why the report could not be shown
    // Folders whose files the page may load (beside the XML and beside its stylesheet).
    std::vector<std::string> servedFolders;
};

// Top-level parameters for the report's stylesheet, name and value (a value is a string, never
// an expression); a name the stylesheet does not declare is ignored, so a user's own
// stylesheet keeps working.
using PageParams = std::vector<std::pair<std::string, std::string>>;

// Makes the page of path; runs the stylesheet, so it may take seconds on a large report.
// Thread: any; calls on several threads run side by side.
[[nodiscard]] ReportPage buildPage(const std::string& path, const PageParams& params = {});

}  // namespace tarvex::app
