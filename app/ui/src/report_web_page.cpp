#include "report_web_page.h"

#include "reportimages/image_url.h"

namespace tarvex::ui {

bool ReportWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                            bool isMainFrame) {
    if (url.scheme() == QLatin1String(reportimages::kImageScheme)) {
        if (type == NavigationTypeLinkClicked) {
            emit pictureOpened(url);
        }
        return false;  // the report stays; a picture is never a page of its own
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

}  // namespace tarvex::ui
