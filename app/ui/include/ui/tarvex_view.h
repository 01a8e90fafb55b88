// The report view: shows the page the document points it at.
//
// An XML file whose xml-stylesheet instruction names a stylesheet is transformed in-process and
// the result is served through the report URL scheme, so links relative to the file resolve; a
// failed transform shows an error page with the messages, never a blank page. Any other file is
// loaded as it is. Printing and PDF export are ReportPaper's.
#pragma once

#include <QString>
#include <QWebEngineView>

#include "appcore/report_view.h"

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

    void zoomBy(double factor);

private:
    void showHtml(const QString& path, const QByteArray& html, const QStringList& roots);

    int m_navigations = 0;
    bool m_errorPage = false;
};

}  // namespace tarvex::ui
