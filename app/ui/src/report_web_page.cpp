#include "report_web_page.h"

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "reportimages/image_url.h"

namespace tarvex::ui {

namespace {

constexpr char kPictureMessage[] = "tarvex-picture ";

// Runs in every page the view shows, in the viewer's own script world: the page's scripts
// (a user's stylesheet may bring some) neither see nor change it.
constexpr char kPictureClicks[] = R"(
document.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || !event.target.closest) {
        return;
    }
    const link = event.target.closest('a[href^="tarvex-image:"]');
    if (link) {
        event.preventDefault();
        console.info('tarvex-picture ' + link.getAttribute('href'));
    }
}, true);
)";

bool isPictureAddress(const QUrl& url) {
    return url.scheme() == QLatin1String(reportimages::kImageScheme);
}

}  // namespace

ReportWebPage::ReportWebPage(QObject* parent) : QWebEnginePage(parent) {
    QWebEngineScript clicks;
    clicks.setName(QStringLiteral("tarvex-picture-clicks"));
    clicks.setInjectionPoint(QWebEngineScript::DocumentCreation);
    clicks.setWorldId(QWebEngineScript::ApplicationWorld);
    clicks.setRunsOnSubFrames(false);
    clicks.setSourceCode(QString::fromLatin1(kPictureClicks));
    scripts().insert(clicks);
}

bool ReportWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                            bool isMainFrame) {
    if (isPictureAddress(url)) {
        if (type == NavigationTypeLinkClicked) {
            emit pictureOpened(url);
        }
        return false;  // the report stays; a picture is never a page of its own
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void ReportWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                             const QString& message, int lineNumber,
                                             const QString& sourceID) {
    if (message.startsWith(QLatin1String(kPictureMessage))) {
        const QUrl url(message.mid(int(sizeof kPictureMessage) - 1));
        if (isPictureAddress(url)) {
            emit pictureOpened(url);
        }
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

}  // namespace tarvex::ui
