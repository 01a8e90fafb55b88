/*
 * Shows the paper version of a report as page thumbnails before it is printed or exported. start
 * asks the ReportPaper for a PaperJob and follows its progress. When the job succeeds, its PDF is
 * kept in m_pdf, read through a QBuffer into a QPdfDocument, and drawn a few pages per turn of the
 * event loop. Cancel, Close and closing the window stop the job or the drawing, and Print and
 * Export pass the same PDF bytes on.
 */
#include "ui/print_preview_dialog.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/paper_job.h"
#include "ui/report_paper.h"

namespace tarvex::ui {

namespace {

constexpr int kThumbnailWidth = 200;
constexpr int kThumbnailsPerStep = 3;  // the window stays responsive while pages are drawn

}  // namespace

PrintPreviewDialog::PrintPreviewDialog(ReportPaper* paper, QWidget* parent)
    : QDialog(parent), m_paper(paper) {
    setWindowTitle(tr("Print Preview"));
    resize(900, 700);

    m_pages = new QListWidget(this);
    m_pages->setObjectName(QStringLiteral("previewPages"));
    m_pages->setViewMode(QListView::IconMode);
    m_pages->setResizeMode(QListView::Adjust);
    m_pages->setMovement(QListView::Static);
    m_pages->setSpacing(12);
    // The icon box is 200 by 300 pixels, room for an upright page at width 200.
    m_pages->setIconSize(QSize(kThumbnailWidth, kThumbnailWidth * 3 / 2));
    m_pages->setSelectionMode(QAbstractItemView::NoSelection);

    m_status = new QLabel(this);
    m_progress = new QProgressBar(this);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_print = new QPushButton(tr("&Print..."), this);
    m_export = new QPushButton(tr("&Export as PDF..."), this);
    auto* close = new QPushButton(tr("Close"), this);
    m_print->setEnabled(false);
    m_export->setEnabled(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_status, 1);
    bar->addWidget(m_progress);
    bar->addWidget(m_cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_print);
    buttons->addWidget(m_export);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(bar);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &PrintPreviewDialog::cancel);
    connect(m_print, &QPushButton::clicked, this, &PrintPreviewDialog::onPrint);
    connect(m_export, &QPushButton::clicked, this, &PrintPreviewDialog::onExport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Closing the window stops the work as Cancel does.
    connect(this, &QDialog::finished, this, [this] {
        if (m_job) {
            m_job->cancel();
        }
        m_drawing = false;
    });
}

PrintPreviewDialog::~PrintPreviewDialog() {
    if (m_job) {
        m_job->cancel();
    }
}

bool PrintPreviewDialog::start() {
    // startJob returns null when it cannot start a job; the dialog then shows only a status line,
    // with Cancel turned off.
    PaperJob* job = m_paper->startJob(m_paper->paperLayout());
    if (job == nullptr) {
        showStatus(tr("Another print job is still running, or no report is shown."));
        m_cancel->setEnabled(false);
        return false;
    }
    m_job = job;
    connect(job, &PaperJob::progress, this, &PrintPreviewDialog::onJobProgress);
    connect(job, &PaperJob::finished, this, &PrintPreviewDialog::onJobFinished);
    return true;
}

int PrintPreviewDialog::thumbnailCount() const {
    return m_pages->count();
}

void PrintPreviewDialog::cancel() {
    // A running job is only asked to stop here; the dialog learns the outcome from the job's
    // finished signal.
    if (m_job) {
        m_job->cancel();
        showStatus(tr("Cancelling..."));
        return;
    }
    // When only thumbnails are being drawn, stopping keeps the pages drawn so far and still emits
    // thumbnailsDone.
    if (m_drawing) {
        m_drawing = false;
        showStatus(tr("Showing %1 of %2 pages").arg(m_pages->count()).arg(m_pdf.pageCount));
        m_cancel->setEnabled(false);
        emit thumbnailsDone();
    }
}

void PrintPreviewDialog::showStatus(const QString& text) {
    m_status->setText(text);
}

void PrintPreviewDialog::onJobProgress(const QString& step, int done, int total) {
    showStatus(step + QStringLiteral("..."));
    m_progress->setRange(0, total);
    m_progress->setValue(done);
}

void PrintPreviewDialog::onJobFinished(bool ok) {
    // m_job is cleared first, so Cancel and closing no longer reach this job.
    PaperJob* job = m_job;
    m_job = nullptr;
    if (!ok) {
        m_cancel->setEnabled(false);
        m_progress->setValue(m_progress->maximum());
        // With no job to ask for an error, the failure reads as a cancellation.
        const QString error = job != nullptr ? job->error() : tr("Cancelled.");
        showStatus(error);
        emit failed(error);
        return;
    }
    m_pdf = job->result();
    // The buffer reads m_pdf.pdf in place, so m_pdf must stay unchanged while the document uses
    // it.
    m_buffer = new QBuffer(&m_pdf.pdf, this);
    m_buffer->open(QIODevice::ReadOnly);
    m_document = new QPdfDocument(this);
    m_document->load(m_buffer);
    m_print->setEnabled(true);
    m_export->setEnabled(true);
    // The progress bar is reused for drawing and now counts pages instead of job steps.
    m_progress->setRange(0, m_pdf.pageCount);
    m_progress->setValue(0);
    m_drawing = true;
    QTimer::singleShot(0, this, &PrintPreviewDialog::drawSomeThumbnails);
}

void PrintPreviewDialog::drawSomeThumbnails() {
    if (!m_drawing) {
        return;
    }
    // While the document is still loading from the buffer, the step is retried every 20 ms.
    if (m_document->status() == QPdfDocument::Status::Loading) {
        QTimer::singleShot(20, this, &PrintPreviewDialog::drawSomeThumbnails);
        return;
    }
    const int count = m_document->pageCount();
    for (int step = 0; step < kThumbnailsPerStep && m_nextThumbnail < count; ++step) {
        const QSizeF points = m_document->pagePointSize(m_nextThumbnail);
        // Each thumbnail is 200 wide and keeps the page's proportions: an A4 page of 595 by 842
        // points gives 200 × 842 / 595 = 283; a page of zero width gets a square.
        const int height = points.width() > 0
                               ? static_cast<int>(kThumbnailWidth * points.height() / points.width())
                               : kThumbnailWidth;
        const QImage image = m_document->render(m_nextThumbnail, QSize(kThumbnailWidth, height));
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(image)),
                                         tr("Page %1").arg(m_nextThumbnail + 1), m_pages);
        item->setTextAlignment(Qt::AlignHCenter);
        ++m_nextThumbnail;
    }
    m_progress->setValue(m_nextThumbnail);
    showStatus(tr("Drawing page %1 of %2").arg(m_nextThumbnail).arg(count));
    // Three pages per turn, then back to the event loop, until m_nextThumbnail reaches the page
    // count.
    if (m_nextThumbnail < count) {
        QTimer::singleShot(0, this, &PrintPreviewDialog::drawSomeThumbnails);
        return;
    }
    m_drawing = false;
    m_cancel->setEnabled(false);
    showStatus(tr("%n page(s)", nullptr, count));
    emit thumbnailsDone();
}

void PrintPreviewDialog::onPrint() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_paper->paperLayout());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Print"));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The PDF already made goes to the chosen printer; the dialog is accepted and closed only on
    // success, and an error keeps it open.
    const QString error = ReportPaper::deliver(printTargetOf(printer), m_pdf, windowTitle());
    if (!error.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), error);
        return;
    }
    accept();
}

void PrintPreviewDialog::onExport() {
    const QString path = QFileDialog::getSaveFileName(this, tr("Export as PDF"), QString(),
                                                      tr("PDF files (*.pdf)"));
    if (path.isEmpty()) {
        return;
    }
    // Export leaves the dialog open whether it succeeds or fails.
    const QString error = ReportPaper::saveTo(path, m_pdf);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), error);
    }
}

}  // namespace tarvex::ui
