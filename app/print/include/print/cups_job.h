// Hands a finished PDF to a CUPS print queue. The printer's name and every option go to the
// scheduler as separate values through libcups: nothing passes a shell.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QString>

namespace tarvex::print {

struct PrinterJobOptions {
    enum class Sides { OneSided, LongEdge, ShortEdge };
    int copies = 1;
    bool collate = true;
    QString pageRanges;  // "1-3,5", empty for all pages
    Sides sides = Sides::OneSided;
};

// The CUPS options for a job, as name/value pairs ("copies", "page-ranges", "sides", ...).
[[nodiscard]] std::vector<std::pair<std::string, std::string>> cupsOptions(
    const PrinterJobOptions& options);

struct SubmitResult {
    int jobId = 0;  // 0 on failure
    QString error;
};

// Queues pdfPath on printer (a queue name as CUPS lists it) under title.
[[nodiscard]] SubmitResult submitToPrinter(const QString& printer, const QString& pdfPath,
                                           const QString& title,
                                           const PrinterJobOptions& options);

}  // namespace tarvex::print
