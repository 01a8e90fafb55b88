// The page of the report view: a link to a picture address opens the picture in the window's
// image pane instead of leaving the report.
#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace tarvex::ui {

class ReportWebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

signals:
    // A picture address (reportimages/image_url.h) the user followed.
    void pictureOpened(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

}  // namespace tarvex::ui
