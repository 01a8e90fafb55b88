// The page of the report view: clicking a picture of the report opens it in the window's
// image pane, and the report stays on screen.
//
// The engine does not leave navigation to a picture address to the page (it may replace the
// page with a blocked one before the page is asked), so a small script of the viewer's own,
// run beside the page's in a world of its own, takes the click on a picture link and tells the
// page through a console message; a navigation to a picture address that still comes is
// refused.
#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace tarvex::ui {

class ReportWebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    explicit ReportWebPage(QObject* parent = nullptr);

signals:
    // A picture address (reportimages/image_url.h) the user followed.
    void pictureOpened(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;
};

}  // namespace tarvex::ui
