// The page the view shows for a file: a report XML transformed by the stylesheet its
// xml-stylesheet instruction names, or any other file as it is. A failed transform gives
// an error page with every message libxslt and libxml2 raised, never a blank page.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dcm {
class DataSetView;
}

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

struct PreparedReport;

// The outcome of makePageInPieces. page describes the page (its html is what went to the
// sink), or is the error page to show instead of it.
struct PiecesOutcome {
    enum class Result {
        Shown,       // every piece went to the sink
        Failed,      // no piece went out and the open fails with message (a file that cannot
                     // be read or converted)
        ErrorPage,   // the stylesheet failed, or the conversion once pieces went out: show
                     // page.html, an error page, instead
        Stopped,     // proceed said no
    };
    Result result = Result::Failed;
    std::string message;
    ReportPage page;
};

// What makePageInPieces makes of prepared, before any piece: the source, the served folders.
[[nodiscard]] ReportPage pageInPieces(const PreparedReport& prepared);

// How a report is cut into parts, in content items at every level: a report with fewer than
// from goes whole; the first run of root items holds at least firstRun, each later one eachRun.
struct PartSizes {
    std::size_t from = 0;
    std::size_t firstRun = 0;
    std::size_t eachRun = 0;
};

// Looks at a report once it is read, before its page is made (its data set, read only, valid
// during the call); returns parameters for the page's transforms besides the caller's.
using ReportRead = std::function<PageParams(const dcm::DataSetView& report)>;

// Makes the page of a DICOM file that prepareReport left to convert (Conversion::Later) from
// its report in memory, and writes its XML report at prepared.pagePath on the way, byte for
// byte as the conversion would; params, and what read returns, go to every transform. A large
// report goes to sink in pieces, in order, the first of them long before the last; proceed is
// asked between them. sizes, when given, replaces the page module's own cut. A file that ends
// early gives the page of what was read, with the band that says so. The file is read once:
// read, when given, sees the same data set the page is made of. Thread: as prepareReport.
[[nodiscard]] PiecesOutcome makePageInPieces(const PreparedReport& prepared,
                                             const PageParams& params,
                                             const std::function<bool()>& proceed,
                                             const std::function<void(std::string_view)>& sink,
                                             const std::optional<PartSizes>& sizes = {},
                                             const ReportRead& read = {});

}  // namespace tarvex::app
