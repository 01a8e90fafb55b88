// The report view: shows the page the document points it at, prints it and saves it as PDF.
//
// An XML file whose xml-stylesheet instruction names a stylesheet is transformed in-process and
// the result is served through the report URL scheme, so links relative to the file resolve; a
// failed transform shows an error page with the messages, never a blank page. Any other file is
// loaded as it is. Only one print or PDF job runs at a time.
#pragma once

#include <QPageLayout>
#include <QString>
#include <QWebEngineView>

#include "appcore/report_view.h"

class QPrinter;

namespace tarvex::ui {

class CTarvexView final : public QWebEngineView, public app::IReportView {
    Q_OBJECT
public:
    explicit CTarvexView(QWidget* parent = nullptr);

    void navigate(const std::string& path) override;
    // Same as navigate, for callers holding a QString.
    void showFile(const QString& path);

    // How many times the document pointed the view at a page.
    [[nodiscard]] int navigationCount() const { return m_navigations; }
    // True when the last page shown is an error page made by the view.
    [[nodiscard]] bool showsErrorPage() const { return m_errorPage; }

    // Starts printing the current page on printer (which must outlive the job). false when a job
    // is already running. printFinished(bool) tells the end.
    [[nodiscard]] bool printOn(QPrinter* printer);
    // Starts saving the current page as a PDF with real text. false when a job is running.
    // pdfSaved(path, ok) tells the end.
    [[nodiscard]] bool saveAsPdf(const QString& path, const QPageLayout& layout);
    [[nodiscard]] bool jobRunning() const { return m_jobRunning; }

    void zoomBy(double factor);

signals:
    void pdfSaved(const QString& path, bool ok);

private:
    void showHtml(const QString& path, const QByteArray& html, const QStringList& roots);

    int m_navigations = 0;
    bool m_errorPage = false;
    bool m_jobRunning = false;
};

}  // namespace tarvex::ui
