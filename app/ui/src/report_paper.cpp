/*
 * Turns the page shown in a web view into a PDF, then saves it or sends it to a printer. startJob
 * makes a PaperJob for the view's current URL. exportPdf and print attach a finished handler that
 * writes the result with saveTo or passes it to deliver, then emit pdfSaved or printed, where an
 * empty error means success. The paper layout is kept in QSettings, and printTargetOf turns a
 * QPrinter's choices into a PrintTarget.
 */
#include "ui/report_paper.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QSaveFile>
#include <QSettings>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/file_system.h"
#include "print/page_setup_store.h"
#include "ui/paper_job.h"

namespace tarvex::ui {

namespace {

// DuplexAuto is printed on the long edge; DuplexNone and any unlisted mode print one-sided.
print::PrinterJobOptions::Sides sidesOf(QPrinter::DuplexMode mode) {
    switch (mode) {
        case QPrinter::DuplexLongSide:
        case QPrinter::DuplexAuto:
            return print::PrinterJobOptions::Sides::LongEdge;
        case QPrinter::DuplexShortSide:
            return print::PrinterJobOptions::Sides::ShortEdge;
        case QPrinter::DuplexNone:
            break;
    }
    return print::PrinterJobOptions::Sides::OneSided;
}

// Fallback title for a header that has none.
QString titleOf(const print::RunningHeader& header) {
    return header.title.isEmpty() ? QStringLiteral("Tarvex report") : header.title;
}

}  // namespace

// Page ranges are written only when the user chose a page range. For example, ranges 1-1 and 3-5
// become "1,3-5".
PrintTarget printTargetOf(const QPrinter& printer) {
    PrintTarget target;
    target.printerName = printer.printerName();
    target.outputFile = printer.outputFileName();
    target.options.copies = printer.copyCount();
    target.options.collate = printer.collateCopies();
    target.options.sides = sidesOf(printer.duplex());
    if (printer.printRange() == QPrinter::PageRange) {
        QStringList ranges;
        for (const QPageRanges::Range& range : printer.pageRanges().toRangeList()) {
            ranges << (range.from == range.to ? QString::number(range.from)
                                              : QStringLiteral("%1-%2").arg(range.from).arg(range.to));
        }
        target.options.pageRanges = ranges.join(QLatin1Char(','));
    }
    return target;
}

ReportPaper::ReportPaper(QWebEngineView* view, QObject* parent) : QObject(parent), m_view(view) {}

QPageLayout ReportPaper::paperLayout() const {
    const QSettings settings;
    return print::loadPaperLayout(settings);
}

void ReportPaper::setPaperLayout(const QPageLayout& layout) {
    QSettings settings;
    print::savePaperLayout(settings, layout);
}

// Returns null while m_job still points at a job, or when the view shows nothing or about:blank.
PaperJob* ReportPaper::startJob(const QPageLayout& layout) {
    const QUrl url = m_view->url();
    if (m_job || url.isEmpty() || url == QUrl(QStringLiteral("about:blank"))) {
        return nullptr;
    }
    auto* job = new PaperJob(m_view->page()->profile(), url, layout, this);
    m_job = job;
    // The job goes once the browser has finished with it; only then may the next one start.
    connect(job, &PaperJob::finished, job, &QObject::deleteLater);
    emit jobStarted(job);
    // jobStarted comes before start, so a receiver can connect to the job before it begins.
    job->start();
    return job;
}

bool ReportPaper::exportPdf(const QString& path) {
    PaperJob* job = startJob(paperLayout());
    if (job == nullptr) {
        return false;
    }
    // deleteLater deletes the job only once control returns to the event loop, so job is still
    // valid inside this handler.
    connect(job, &PaperJob::finished, this, [this, job, path](bool ok) {
        const QString error = ok ? saveTo(path, job->result()) : job->error();
        emit pdfSaved(path, error.isEmpty(), error);
    });
    return true;
}

bool ReportPaper::print(const PrintTarget& target, const QPageLayout& layout) {
    PaperJob* job = startJob(layout);
    if (job == nullptr) {
        return false;
    }
    connect(job, &PaperJob::finished, this, [this, job, target](bool ok) {
        const QString error =
            ok ? deliver(target, job->result(), titleOf(job->header())) : job->error();
        emit printed(error.isEmpty(), error);
    });
    return true;
}

// QSaveFile writes to a temporary file and replaces path only on commit, so a failed write leaves
// an existing file as it was. Returns an empty string on success.
QString ReportPaper::saveTo(const QString& path, const print::PaperPdf& pdf) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf.pdf) != pdf.pdf.size() ||
        !file.commit()) {
        return tr("The PDF file %1 could not be written: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    }
    return {};
}

// A print to file is just saved. Otherwise the PDF is spooled to a file in the private temp
// folder, submitted, and then removed. A job id of 0 means the submission failed.
QString ReportPaper::deliver(const PrintTarget& target, const print::PaperPdf& pdf,
                             const QString& title) {
    if (!target.outputFile.isEmpty()) {
        return saveTo(target.outputFile, pdf);
    }
    std::string folder;
    std::string reason;
    if (!platform::privateTempFolder(folder, reason)) {
        return tr("Cannot use the temporary folder - %1").arg(QString::fromStdString(reason));
    }
    // Counts spool files in this process, so successive prints get different names, such as
    // print-1234-1.pdf and then print-1234-2.pdf.
    static int jobNumber = 0;
    const QString spool = QString::fromStdString(folder) +
                          QStringLiteral("print-%1-%2.pdf").arg(::getpid()).arg(++jobNumber);
    if (QString error = saveTo(spool, pdf); !error.isEmpty()) {
        return error;
    }
    // CUPS has read the whole file when the call returns.
    const print::SubmitResult sent =
        print::submitToPrinter(target.printerName, spool, title, target.options);
    // Removed whether or not the submission succeeded.
    QFile::remove(spool);
    return sent.jobId != 0 ? QString() : sent.error;
}

}  // namespace tarvex::ui
