#include "appcore/report_page.h"

#include <filesystem>
#include <optional>

#include "platform/file_system.h"
#include "render/xslt_render.h"

namespace tarvex::app {

ReportPage buildPage(const std::string& path, const PageParams& params) {
    namespace fs = std::filesystem;
    ReportPage page;
    std::error_code ignored;
    page.sourcePath = fs::absolute(path, ignored).lexically_normal().string();
    const std::optional<std::string> href = render::stylesheetHref(path);
    if (!href) {
        return page;
    }
    page.transformed = true;
    const render::RenderResult result = render::renderXmlFile(path, params);
    if (!result.ok) {
        page.errorPage = true;
        page.html = render::errorPage(
            "The report " + platform::fileNameOfPath(path) + " could not be shown", result.errors);
        return page;
    }
    page.html = result.html;
    // The page may load what sits beside the XML file and beside its stylesheet (its CSS).
    const fs::path folder = fs::path(page.sourcePath).parent_path();
    page.servedFolders.push_back(folder.string());
    page.servedFolders.push_back((folder / *href).parent_path().lexically_normal().string());
    return page;
}

}  // namespace tarvex::app
