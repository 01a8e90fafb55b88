// Converts one job's input into the requested outputs.
#pragma once

#include <string>

#include "data_export.h"
#include "inputs.h"
#include "render/xslt_render.h"

namespace tarvex::cli {

struct ConvertSettings {
    bool xml = false;
    bool html = false;
    bool png = false;  // every frame of an image as PNG
    std::string stylesheet;  // used for --html
    render::StylesheetParams stylesheetParams;
    int threadsPerFile = 1;  // transforms of one report's parts at once
    DataExportSettings data;  // --json and --measurements
};

struct FileOutcome {
    bool ok = false;
    std::string message;  // the viewer's message when !ok
};

// One per process. An --html run makes the page from the report in memory (writing the XML
// beside it only for --xml); an --xml run streams the XML file out while it is converted.
class FileConverter {
public:
    explicit FileConverter(ConvertSettings settings) : m_settings(std::move(settings)) {}
    FileConverter(const FileConverter&) = delete;
    FileConverter& operator=(const FileConverter&) = delete;

    // index: the job's place in the run (its measurement rows are kept under it).
    [[nodiscard]] FileOutcome convert(const Job& job, std::size_t index);

private:
    // The XML report and/or the rendered page.
    [[nodiscard]] FileOutcome convertReport(const Job& job);
    [[nodiscard]] FileOutcome convertToPage(const Job& job);

    ConvertSettings m_settings;
};

}  // namespace tarvex::cli
