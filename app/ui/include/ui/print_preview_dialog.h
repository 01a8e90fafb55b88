// File > Print Preview: the report laid out on paper exactly as it will print, shown as page
// thumbnails. Laying out and drawing show their progress and can be cancelled; Print and Export
// hand on the very PDF shown.
#pragma once

#include <QDialog>
#include <QPointer>

#include "print/paper_pdf.h"

class QBuffer;
class QLabel;
class QListWidget;
class QPdfDocument;
class QProgressBar;
class QPushButton;

namespace tarvex::ui {

class PaperJob;
class ReportPaper;

class PrintPreviewDialog final : public QDialog {
    Q_OBJECT
public:
    PrintPreviewDialog(ReportPaper* paper, QWidget* parent = nullptr);
    ~PrintPreviewDialog() override;

    // Starts laying out the report; false (and a message in the dialog) when a job is running.
    bool start();

    [[nodiscard]] int pageCount() const { return m_pdf.pageCount; }
    [[nodiscard]] int thumbnailCount() const;
    [[nodiscard]] const print::PaperPdf& pdf() const { return m_pdf; }
    // Cancel, as the button does.
    void cancel();

signals:
    // Every page has its thumbnail (or drawing was cancelled); failed: the job failed.
    void thumbnailsDone();
    void failed(const QString& error);

private:
    void onJobProgress(const QString& step, int done, int total);
    void onJobFinished(bool ok);
    void drawSomeThumbnails();
    void onPrint();
    void onExport();
    void showStatus(const QString& text);

    ReportPaper* m_paper;
    QPointer<PaperJob> m_job;
    print::PaperPdf m_pdf;
    QBuffer* m_buffer = nullptr;
    QPdfDocument* m_document = nullptr;
    QListWidget* m_pages = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_export = nullptr;
    int m_nextThumbnail = 0;
    bool m_drawing = false;
};

}  // namespace tarvex::ui
