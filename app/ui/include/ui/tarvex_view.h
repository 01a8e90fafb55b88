// The report view: shows a report's page.
//
// A transformed page (app/report_page.h) is served through the report URL scheme, so links
// relative to its file resolve; any other file is loaded as it is. Printing and PDF export are
// ReportPaper's. The page's pictures are served through the picture scheme by the image
// session handed over with the page.
#pragma once

#include <memory>

#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include "appcore/report_page.h"
#include "appcore/report_view.h"

namespace tarvex::ui {

class ImageSession;
class PageStream;

class CTarvexView final : public QWebEngineView, public app::IReportView {
    Q_OBJECT
public:
    explicit CTarvexView(QWidget* parent = nullptr);

    // Makes the page of path and shows it, on the calling (UI) thread.
    void navigate(const std::string& path) override;
    // Same as navigate, for callers holding a QString.
    void showFile(const QString& path);
    // Shows a page made elsewhere (the report loader makes it off the UI thread), with the
    // session that draws its pictures (null for a page without pictures).
    // A transformed page whose html is still being made comes with stream: the view lays out
    // what stream holds so far and follows it as it grows (page.html is not used).
    // Returns the URL the view loads for it.
    QUrl showPage(const app::ReportPage& page, std::shared_ptr<ImageSession> images = {},
                  std::shared_ptr<PageStream> stream = {});
    // The session drawing the pictures of the page shown, or null.
    [[nodiscard]] std::shared_ptr<ImageSession> imageSession() const;
    // Stops drawing the page's pictures (before the dictionary changes); pictures not drawn
    // yet stay empty until the page is shown again.
    void stopPictures();
    // Shows the empty page; the previous report's files are no longer served.
    void clearPage();
    // True while a report page (not an error page, not the empty page) is shown or loading.
    [[nodiscard]] bool showsReport() const { return m_showsReport; }

    // How many times the document pointed the view at a page.
    [[nodiscard]] int navigationCount() const { return m_navigations; }
    // True when the last page shown is an error page made by the view.
    [[nodiscard]] bool showsErrorPage() const { return m_errorPage; }

    void zoomBy(double factor);

signals:
    // The user followed a link to a picture address (reportimages/image_url.h) on the page.
    void pictureOpened(const QUrl& url);

private:
    int m_navigations = 0;
    bool m_errorPage = false;
    bool m_showsReport = false;
};

}  // namespace tarvex::ui
