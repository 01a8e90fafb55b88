// Paper output of the shown report: the one place that starts a PaperJob and hands its PDF to a
// file or a printer. One job runs at a time (two at once on one engine crash it). The page
// set-up (paper, orientation, margins) comes from the settings, so print and export agree.
#pragma once

#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QString>

#include "print/cups_job.h"
#include "print/paper_pdf.h"

class QPrinter;
class QWebEngineView;

namespace tarvex::ui {

class PaperJob;

// Where a printed report goes: a CUPS queue, or a file when the print dialog chose one.
struct PrintTarget {
    QString printerName;
    QString outputFile;  // non-empty: write the PDF there instead
    print::PrinterJobOptions options;
};

// The target the print dialog's choices on printer describe.
[[nodiscard]] PrintTarget printTargetOf(const QPrinter& printer);

class ReportPaper final : public QObject {
    Q_OBJECT
public:
    explicit ReportPaper(QWebEngineView* view, QObject* parent = nullptr);

    [[nodiscard]] bool jobRunning() const { return !m_job.isNull(); }

    // The page set-up both paths use; setting it also stores it in the settings.
    [[nodiscard]] QPageLayout paperLayout() const;
    void setPaperLayout(const QPageLayout& layout);

    // Starts laying out the shown report with layout; nullptr when a job runs or nothing is
    // shown. The job belongs to this object and goes when it has finished.
    PaperJob* startJob(const QPageLayout& layout);

    // Export as PDF and print: false when a job is already running or nothing is shown;
    // pdfSaved / printed tell the end.
    bool exportPdf(const QString& path);
    bool print(const PrintTarget& target, const QPageLayout& layout);

    // Hands a finished PDF to a file or a printer at once; an empty result means success,
    // otherwise the reason.
    [[nodiscard]] static QString saveTo(const QString& path, const print::PaperPdf& pdf);
    [[nodiscard]] static QString deliver(const PrintTarget& target, const print::PaperPdf& pdf,
                                         const QString& title);

signals:
    void jobStarted(tarvex::ui::PaperJob* job);
    void pdfSaved(const QString& path, bool ok, const QString& error);
    void printed(bool ok, const QString& error);

private:
    QWebEngineView* m_view;
    QPointer<PaperJob> m_job;
};

}  // namespace tarvex::ui
