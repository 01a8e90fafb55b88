#include "file_converter.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "appcore/report_conversion.h"
#include "platform/file_system.h"
#include "png_export.h"
#include "report_frames_export.h"
#include "render/xslt_render.h"

#include <unistd.h>

namespace tarvex::cli {

namespace {

bool ensureParent(const std::string& path, std::string& error) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
        std::filesystem::create_directories(parent, ec);
        if (ec) {
            error = "cannot create " + parent.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// Writes a fresh file: one left at the path by an earlier run (or a symlink) is removed
// first, so a failed write leaves nothing that looks like this run's output.
bool writeOutput(const std::string& path, const std::string& content, std::string& error) {
    (void)::unlink(path.c_str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) {
        error = "cannot write " + path;
        (void)::unlink(path.c_str());
        return false;
    }
    return true;
}

std::string oneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, "; ");
    }
    return text;
}

// Adds one output's failure to the file's outcome; a message it already holds (a read error
// every output met) is said once.
void addFailure(FileOutcome& outcome, const std::string& message) {
    const std::string line = oneLine(message);
    if (outcome.ok || outcome.message.find(line) == std::string::npos) {
        outcome.message += (outcome.ok ? "" : "; ") + line;
    }
    outcome.ok = false;
}

}  // namespace

FileConverter::~FileConverter() {
    if (!m_workFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_workFolder, ignored);
    }
}

bool FileConverter::workFolder(std::string& folder, std::string& error) {
    if (m_workFolder.empty()) {
        std::string temp;
        if (!platform::privateTempFolder(temp, error)) {
            return false;
        }
        std::string pattern = temp + "convert-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "cannot create a working folder in " + temp + ": " + std::strerror(errno);
            return false;
        }
        m_workFolder = pattern + "/";
    }
    folder = m_workFolder;
    return true;
}

std::shared_ptr<const reportimages::ReportPictures> FileConverter::pictures(const Job& job,
                                                                            std::string& error) {
    if (m_picturesOf != job.input || !m_pictures) {
        reportimages::ReportPictures::Options options;
        options.folders = m_settings.imageFolders;
        reportimages::ReportPictures::Opened opened =
            reportimages::ReportPictures::open(job.input, options);
        m_picturesOf = job.input;
        m_pictures = std::move(opened.pictures);
        error = std::move(opened.error);
    }
    return m_pictures;
}

FileOutcome FileConverter::convert(const Job& job, std::size_t index) {
    if (!job.problem.empty()) {
        return {false, job.problem};
    }
    std::string error;
    if (!platform::canReadRegularFile(job.input, error)) {
        return {false, "Cannot open " + job.input + " - " + error};
    }
    FileOutcome outcome{true, {}};
    if (m_settings.xml || m_settings.html) {
        outcome = convertReport(job);
    }
    if (m_settings.png) {
        if (!ensureParent(job.outputStem, error)) {
            return {false, error};
        }
        PngOutcome images = exportPngs(job.input, job.outputStem);
        if (!images.ok && m_settings.images) {
            // Not an image: a report gives the frames it refers to, with its graphics.
            std::string unread;
            const auto report = pictures(job, unread);
            if (report && !report->content().items.empty()) {
                images = exportReportFrames(*report, job.outputStem);
            }
        }
        if (!images.ok) {
            addFailure(outcome, images.message);
        }
    }
    if (wantsDataExport(m_settings.data)) {
        std::string problem = m_settings.data.json && !ensureParent(job.outputStem, error)
                                  ? error
                                  : exportData(job, index, m_settings.data);
        if (!problem.empty()) {
            addFailure(outcome, problem);
        }
    }
    m_pictures.reset();  // its decoded frames are this file's only
    m_picturesOf.clear();
    return outcome;
}

FileOutcome FileConverter::convertReport(const Job& job) {
    std::string error;
    std::string xmlPath;
    if (m_settings.xml) {
        xmlPath = job.outputStem + ".xml";
        if (!ensureParent(xmlPath, error)) {
            return {false, error};
        }
    } else {
        std::string folder;
        if (!workFolder(folder, error)) {
            return {false, "Cannot use the temporary folder - " + error};
        }
        xmlPath = folder + "report.xml";
    }
    app::ConversionOutcome converted = app::convertToXml(job.input, xmlPath);
    if (!converted.ok) {
        return {false, oneLine(converted.message)};
    }
    // A file that ends early is written as far as it was read, and reported.
    const FileOutcome done = converted.incomplete
                                 ? FileOutcome{true,
                                               oneLine(converted.message) +
                                                   "; the report holds what was read",
                                               true}
                                 : FileOutcome{true, {}};
    if (!m_settings.html) {
        return done;
    }

    // Pictures only for a report that shows some: other pages stay as they were.
    std::shared_ptr<const reportimages::ReportPictures> report;
    if (m_settings.images) {
        std::string unread;
        report = pictures(job, unread);
        if (report && report->content().items.empty()) {
            report.reset();
        }
    }
    render::StylesheetParams params = m_settings.stylesheetParams;
    if (report) {
        params.emplace_back("images", "yes");
    }
    render::RenderResult page = render::renderXmlFile(xmlPath, m_settings.stylesheet, {}, params);
    if (!m_settings.xml) {
        (void)::unlink(xmlPath.c_str());
    }
    if (!page.ok) {
        return {false, "cannot render the report - " + oneLine(page.errors)};
    }
    if (report) {
        page.html = report->embedPictures(page.html);
    }
    std::string htmlPath = job.outputStem + ".html";
    if (!ensureParent(htmlPath, error) || !writeOutput(htmlPath, page.html, error)) {
        return {false, error};
    }
    return done;
}

}  // namespace tarvex::cli
