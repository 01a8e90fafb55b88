// Converts one job's input into the requested outputs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data_export.h"
#include "inputs.h"
#include "render/xslt_render.h"
#include "reportimages/report_pictures.h"

namespace tarvex::pages {
class ReportFile;
}

namespace tarvex::cli {

struct ConvertSettings {
    bool xml = false;
    bool html = false;
    bool png = false;  // every frame of an image as PNG
    std::string stylesheet;  // used for --html
    render::StylesheetParams stylesheetParams;
    int threadsPerFile = 1;  // transforms of one report's parts at once
    // A report's pictures: in the page (as data: URIs, so it stands alone) and, with png,
    // the frames it refers to. imageFolders are searched after the report's own folder.
    bool images = true;
    std::vector<std::string> imageFolders;
    DataExportSettings data;  // --json and --measurements
};

struct FileOutcome {
    bool ok = false;
    std::string message;  // the viewer's message when !ok, or what an incomplete file lacks
    // The file ends early: the outputs hold what was read (ok stays true), and the report says so.
    bool incomplete = false;
};

// One per process. An --html run makes the page from the report in memory (writing the XML
// beside it only for --xml); an --xml run streams the XML file out while it is converted.
class FileConverter {
public:
    explicit FileConverter(ConvertSettings settings) : m_settings(std::move(settings)) {}

    // index: the job's place in the run (its measurement rows are kept under it).
    [[nodiscard]] FileOutcome convert(const Job& job, std::size_t index);

private:
    // The XML report and/or the rendered page.
    [[nodiscard]] FileOutcome convertReport(const Job& job);
    [[nodiscard]] FileOutcome convertToPage(const Job& job);
    // The report's pictures (its images searched for on the first call); null with
    // error set when the file cannot be read as a report.
    [[nodiscard]] std::shared_ptr<const reportimages::ReportPictures> pictures(
        const Job& job, std::string& error);
    // The same from the report's data set read for its page.
    [[nodiscard]] std::shared_ptr<const reportimages::ReportPictures> picturesOfRead(
        const Job& job, pages::ReportFile& file);

    ConvertSettings m_settings;
    std::string m_picturesOf;  // the input m_pictures belongs to
    std::shared_ptr<const reportimages::ReportPictures> m_pictures;
};

}  // namespace tarvex::cli
