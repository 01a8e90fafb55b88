/*
 * Runs one job through every requested output and folds the results into a FileOutcome. convert
 * checks the job's problem and the input's readability, then runs convertReport (XML, or the page
 * through convertToPage), the PNG export and the data export in that order. A later failure is
 * added to the outcome with addFailure instead of stopping the other outputs; a PNG folder that
 * cannot be created ends the job. The report's pictures are cached in m_pictures, keyed by
 * m_picturesOf, and filled either by pictures (opening the input) or picturesOfRead (from the data
 * set read for the page). The cache is cleared at the end of every convert, so nothing carries
 * over to the next job.
 */
#include "file_converter.h"

#include <filesystem>
#include <fstream>

#include "appcore/report_conversion.h"
#include "platform/file_system.h"
#include "png_export.h"
#include "report_frames_export.h"
#include "dcm/dataset_view.h"
#include "pages/report_file.h"
#include "pages/report_pages.h"

#include <unistd.h>

namespace tarvex::cli {

namespace {

bool ensureParent(const std::string& path, std::string& error) {
    // Creates the missing parent folder of path; a path with no parent, or one whose parent is
    // already a folder, needs nothing.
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

std::string oneLine(std::string text) {
    // Trailing line breaks are dropped first so they do not become a trailing "; ". Then each
    // inner \n becomes "; ", e.g. "bad\nfile\n" gives "bad; file".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, "; ");
    }
    return text;
}

// A file that ends early is written as far as it was read, and reported.
FileOutcome endsEarly(bool incomplete, const std::string& message) {
    if (!incomplete) {
        return {true, {}};
    }
    // ok stays true and the third field marks the file as incomplete.
    return {true, oneLine(message) + "; the report holds what was read", true};
}

// Adds one output's failure to the file's outcome; a message it already holds (a read error
// every output met) is said once.
void addFailure(FileOutcome& outcome, const std::string& message) {
    const std::string line = oneLine(message);
    // The first failure (outcome still ok) is always added; a later one only when its line is not
    // already in the message, after "; ".
    if (outcome.ok || outcome.message.find(line) == std::string::npos) {
        outcome.message += (outcome.ok ? "" : "; ") + line;
    }
    outcome.ok = false;
}

}  // namespace

std::shared_ptr<const reportimages::ReportPictures> FileConverter::pictures(const Job& job,
                                                                            std::string& error) {
    // Opens the input again only for a different input or an empty cache. error is set only on
    // such an open, so a cache hit leaves it as it was.
    if (m_picturesOf != job.input || !m_pictures) {
        reportimages::ReportPictures::Options options;
        options.folders = m_settings.imageFolders;
        reportimages::ReportPictures::Opened opened =
            reportimages::ReportPictures::open(job.input, options);
        // The input is remembered even when opening failed; the !m_pictures test makes the next
        // call try again.
        m_picturesOf = job.input;
        m_pictures = std::move(opened.pictures);
        error = std::move(opened.error);
    }
    return m_pictures;
}

std::shared_ptr<const reportimages::ReportPictures> FileConverter::picturesOfRead(
    const Job& job, pages::ReportFile& file) {
    // A file whose list yields no data set gives null without touching the cache.
    const std::optional<dcm::DataSetView> report = dcm::DataSetView::FromHandle(file.list());
    if (!report) {
        return nullptr;
    }
    reportimages::ReportPictures::Options options;
    options.folders = m_settings.imageFolders;
    m_picturesOf = job.input;
    // Replaces the cache with pictures made from the given data set; only the pictures are kept
    // from the result.
    m_pictures = reportimages::ReportPictures::ofReport(*report, job.input, options).pictures;
    return m_pictures;
}

FileOutcome FileConverter::convert(const Job& job, std::size_t index) {
    // A problem found while collecting jobs, such as a shared output stem, fails the job before
    // the input is opened.
    if (!job.problem.empty()) {
        return {false, job.problem};
    }
    std::string error;
    if (!platform::canReadRegularFile(job.input, error)) {
        return {false, "Cannot open " + job.input + " - " + error};
    }
    FileOutcome outcome{true, {}};
    // XML and HTML both go through convertReport; its outcome is what the later outputs add to.
    if (m_settings.xml || m_settings.html) {
        outcome = convertReport(job);
    }
    if (m_settings.png) {
        if (!ensureParent(job.outputStem, error)) {
            return {false, error};
        }
        PngOutcome images = exportPngs(job.input, job.outputStem);
        // When the PNG export fails and pictures are wanted, the input is tried as a report, and
        // its referred frames are exported if it has picture items. The open's error is dropped,
        // so the PNG failure stays the one reported.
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
        // The parent folder is needed only for the JSON; rows go to the table's own folder.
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
    // HTML takes precedence, and convertToPage also writes the XML when both are asked for.
    if (m_settings.html) {
        return convertToPage(job);
    }
    std::string error;
    const std::string xmlPath = job.outputStem + ".xml";
    if (!ensureParent(xmlPath, error)) {
        return {false, error};
    }
    // convertToXml writes the XML file itself; an incomplete file still counts as converted.
    app::ConversionOutcome converted = app::convertToXml(job.input, xmlPath);
    if (!converted.ok) {
        return {false, oneLine(converted.message)};
    }
    return endsEarly(converted.incomplete, converted.message);
}

FileOutcome FileConverter::convertToPage(const Job& job) {
    std::string error;
    const std::string htmlPath = job.outputStem + ".html";
    pages::PageRequest request;
    request.stylesheetPath = m_settings.stylesheet;
    request.params = m_settings.stylesheetParams;
    request.workers = m_settings.threadsPerFile;
    if (m_settings.xml) {
        request.xmlPath = job.outputStem + ".xml";
        if (!ensureParent(request.xmlPath, error)) {
            return {false, error};
        }
        // A failed run leaves nothing that looks like its output.
        (void)::unlink(request.xmlPath.c_str());
    }
    if (!ensureParent(htmlPath, error)) {
        return {false, error};
    }

    // Read once: its pictures are looked for in the data set its page is made of.
    pages::ReportFile file(job.input);
    // Pictures only for a report that shows some: other pages stay as they were.
    std::shared_ptr<const reportimages::ReportPictures> report;
    // Pictures are looked up only when the file was read; a failed read still reaches
    // makePageOfReport below.
    if (m_settings.images && file.ok()) {
        report = picturesOfRead(job, file);
        if (report && report->content().items.empty()) {
            report.reset();
        }
    }
    if (report) {
        // Added to this request's copy of the parameters, so the stylesheet lays out pictures for
        // this page only.
        request.params.emplace_back("images", "yes");
    }

    (void)::unlink(htmlPath.c_str());
    // The unlink before this line means an existing file or link at this path is removed rather
    // than written through.
    std::ofstream out(htmlPath, std::ios::binary | std::ios::trunc);
    // Pieces end between elements, so each one's picture addresses are whole.
    const pages::PageOutcome page =
        pages::makePageOfReport(file, request, [&](std::string_view piece) {
            if (report) {
                // Each piece is rewritten with its pictures embedded before it is written.
                const std::string embedded = report->embedPictures(piece);
                out.write(embedded.data(), static_cast<std::streamsize>(embedded.size()));
            } else {
                out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            }
        });
    out.close();
    // A render failure or a write error removes both the page and the XML, so no partial output
    // remains.
    if (!page.ok || !out) {
        (void)::unlink(htmlPath.c_str());
        if (!request.xmlPath.empty()) {
            (void)::unlink(request.xmlPath.c_str());
        }
        if (!page.ok) {
            // Messages of a failed conversion are given as they are; other render failures get a
            // prefix.
            return {false, page.conversionFailed
                               ? oneLine(page.message)
                               : "cannot render the report - " + oneLine(page.message)};
        }
        return {false, "cannot write " + htmlPath};
    }
    return endsEarly(page.incomplete, page.message);
}

}  // namespace tarvex::cli
