#include "appcore/report_page.h"

#include <exception>
#include <filesystem>
#include <optional>

#include "appcore/open_pipeline.h"
#include "dcm/dataset_view.h"
#include "pages/report_file.h"
#include "pages/report_pages.h"
#include "platform/file_system.h"
#include "render/xslt_render.h"
#include "xmlconv/xml_converter.h"

namespace tarvex::app {

namespace {

// The page may load what sits beside the XML file and beside its stylesheet (its CSS).
std::vector<std::string> servedFoldersOf(const std::string& sourcePath, const std::string& href) {
    const std::filesystem::path folder = std::filesystem::path(sourcePath).parent_path();
    return {folder.string(), (folder / href).parent_path().lexically_normal().string()};
}

std::string absolutePath(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

std::string errorPageOf(const std::string& path, const std::string& errors) {
    return render::errorPage(
        "The report " + platform::fileNameOfPath(path) + " could not be shown", errors);
}

}  // namespace

ReportPage buildPage(const std::string& path, const PageParams& params) {
    ReportPage page;
    page.sourcePath = absolutePath(path);
    const std::optional<std::string> href = render::stylesheetHref(path);
    if (!href) {
        return page;
    }
    page.transformed = true;
    const render::RenderResult result = render::renderXmlFile(path, params);
    if (!result.ok) {
        page.errorPage = true;
        page.html = errorPageOf(path, result.errors);
        return page;
    }
    page.html = result.html;
    page.servedFolders = servedFoldersOf(page.sourcePath, *href);
    return page;
}

ReportPage pageInPieces(const PreparedReport& prepared) {
    ReportPage page;
    page.sourcePath = absolutePath(prepared.pagePath);
    page.transformed = true;
    page.servedFolders = servedFoldersOf(page.sourcePath, DCMXMLCONV_STYLESHEET_NAME);
    return page;
}

PiecesOutcome makePageInPieces(const PreparedReport& prepared, const PageParams& params,
                               const std::function<bool()>& proceed,
                               const std::function<void(std::string_view)>& sink,
                               const std::optional<PartSizes>& sizes, const ReportRead& read) {
    PiecesOutcome outcome;
    outcome.page = pageInPieces(prepared);
    pages::PageRequest request;
    request.xmlPath = prepared.pagePath;
    // The copy prepareReport put beside the XML report, under the name its instruction gives.
    request.stylesheetPath =
        (std::filesystem::path(outcome.page.sourcePath).parent_path() / DCMXMLCONV_STYLESHEET_NAME)
            .string();
    request.params = params;
    request.proceed = proceed;
    request.laterRunsYield = true;  // the view lays out the first piece meanwhile
    if (sizes) {
        request.partsFrom = sizes->from;
        request.firstRunItems = sizes->firstRun;
        request.runItems = sizes->eachRun;
    }
    bool given = false;
    const auto give = [&](std::string_view piece) {
        given = true;
        sink(piece);
    };
    pages::PageOutcome made;
    if (read) {
        try {
            pages::ReportFile file(prepared.dicomPath);
            if (file.ok()) {
                if (const std::optional<dcm::DataSetView> report =
                        dcm::DataSetView::FromHandle(file.list())) {
                    const PageParams more = read(*report);
                    request.params.insert(request.params.end(), more.begin(), more.end());
                }
            }
            made = pages::makePageOfReport(file, request, give);
        } catch (const std::exception& e) {
            // Reading the file or looking at it ran out of memory: nothing went out yet.
            made.conversionFailed = true;
            made.message = std::string("The report could not be read: ") + e.what() + "\n";
        }
    } else {
        made = pages::makePageOfFile(prepared.dicomPath, request, give);
    }
    if (made.stopped) {
        outcome.result = PiecesOutcome::Result::Stopped;
    } else if (made.ok) {
        outcome.result = PiecesOutcome::Result::Shown;
    } else if (made.conversionFailed && !given) {
        outcome.message = made.message;
    } else {
        outcome.result = PiecesOutcome::Result::ErrorPage;
        outcome.page.errorPage = true;
        outcome.page.servedFolders.clear();
        outcome.page.html = errorPageOf(prepared.pagePath, made.message);
    }
    return outcome;
}
}  // namespace tarvex::app
