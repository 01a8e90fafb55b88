/*
 * Translates the job choices into CUPS name/value options and queues a PDF file on a named printer
 * through libcups. The options are built by cupsOptions, and submitToPrinter copies them into a
 * libcups option list, adds the document format, prints, and frees the list.
 */
#include "print/cups_job.h"

#include <cups/cups.h>

namespace tarvex::print {

// Example: copies 2, collate false, pageRanges " 1-3 ", OneSided gives copies=2,
// multiple-document-handling=separate-documents-uncollated-copies, page-ranges=1-3,
// sides=one-sided. With one copy the first two entries are omitted. "sides" is always present.
std::vector<std::pair<std::string, std::string>> cupsOptions(const PrinterJobOptions& options) {
    std::vector<std::pair<std::string, std::string>> list;
    if (options.copies > 1) {
        list.emplace_back("copies", std::to_string(options.copies));
        list.emplace_back("multiple-document-handling",
                          options.collate ? "separate-documents-collated-copies"
                                          : "separate-documents-uncollated-copies");
    }
    if (!options.pageRanges.trimmed().isEmpty()) {
        list.emplace_back("page-ranges", options.pageRanges.trimmed().toStdString());
    }
    switch (options.sides) {
        case PrinterJobOptions::Sides::OneSided:
            list.emplace_back("sides", "one-sided");
            break;
        case PrinterJobOptions::Sides::LongEdge:
            list.emplace_back("sides", "two-sided-long-edge");
            break;
        case PrinterJobOptions::Sides::ShortEdge:
            list.emplace_back("sides", "two-sided-short-edge");
            break;
    }
    return list;
}

SubmitResult submitToPrinter(const QString& printer, const QString& pdfPath, const QString& title,
                             const PrinterJobOptions& options) {
    SubmitResult result;
    if (printer.isEmpty()) {
        result.error = QStringLiteral("No printer was chosen.");
        return result;
    }
    // cupsAddOption returns the new count and may move the list, so both must be threaded through
    // each call and freed together.
    cups_option_t* cupsList = nullptr;
    int count = 0;
    for (const auto& [name, value] : cupsOptions(options)) {
        count = cupsAddOption(name.c_str(), value.c_str(), count, &cupsList);
    }
    // The file is a PDF whatever its name says.
    count = cupsAddOption("document-format", "application/pdf", count, &cupsList);
    // These strings must outlive the call, since only their c_str pointers are passed.
    const std::string queue = printer.toStdString();
    const std::string file = pdfPath.toStdString();
    const std::string jobTitle = title.toStdString();
    result.jobId = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), file.c_str(),
                                  jobTitle.c_str(), count, cupsList);
    cupsFreeOptions(count, cupsList);
    // A job id of 0 means libcups refused the job; its last error string gives the reason.
    if (result.jobId == 0) {
        result.error = QStringLiteral("The printer %1 did not take the job: %2")
                           .arg(printer, QString::fromUtf8(cupsLastErrorString()));
    }
    return result;
}

}  // namespace tarvex::print
