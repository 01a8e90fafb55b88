/*
 * Shows reports in a web view whose page is a ReportWebPage, whose pictureOpened signal the view
 * passes on as its own. showPage records whether the page is an error page and gives the profile's
 * image scheme handler the new picture session. A transformed page is then published through the
 * report scheme handler, from a stream or from its HTML, while any other page is loaded straight
 * from its file. clearPage resets both handlers and goes blank, and zooming multiplies the current
 * factor within fixed bounds.
 */
#include "ui/tarvex_view.h"

#include <algorithm>
#include <string>

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "image_scheme.h"
#include "image_session.h"
#include "report_scheme.h"
#include "report_web_page.h"

namespace tarvex::ui {

namespace {

// Bounds for zoomBy: at 4.0, a step of 1.5 gives 6.0, which is held at 5.0.
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 5.0;

// Built from data and size, so the HTML's bytes are taken by length and any NUL byte inside them
// is kept.
QByteArray toBytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CTarvexView::CTarvexView(QWidget* parent) : QWebEngineView(parent) {
    // Files dropped on the window are opened by the frame, not navigated to by the browser.
    setAcceptDrops(false);
    // The page has the view as its Qt parent, so it is deleted along with the view.
    auto* page = new ReportWebPage(this);
    connect(page, &ReportWebPage::pictureOpened, this, &CTarvexView::pictureOpened);
    setPage(page);
}

void CTarvexView::navigate(const std::string& path) {
    // The URL that showPage returns is not needed here.
    static_cast<void>(showPage(app::buildPage(path)));
}

void CTarvexView::showFile(const QString& path) {
    navigate(path.toStdString());
}

QUrl CTarvexView::showPage(const app::ReportPage& page, std::shared_ptr<ImageSession> images,
                          std::shared_ptr<PageStream> stream) {
    // Counts every showPage call, whether or not the page is an error page.
    ++m_navigations;
    m_errorPage = page.errorPage;
    m_showsReport = !page.errorPage;
    const QString path = QString::fromStdString(page.sourcePath);
    ReportSchemeHandler* handler = ReportSchemeHandler::forProfile(this->page()->profile());
    // The picture session is replaced on every call, untransformed pages included, so pictures of
    // the previous report are no longer served through this profile.
    ImageSchemeHandler::forProfile(this->page()->profile())->setSession(std::move(images));
    QUrl url;
    // Only a transformed page goes through the report scheme, with its served folders passed on as
    // roots; a stream, when given, is used instead of the page's HTML.
    if (page.transformed) {
        QStringList roots;
        for (const std::string& folder : page.servedFolders) {
            roots.append(QString::fromStdString(folder));
        }
        url = stream ? handler->publish(path, std::move(stream), roots)
                     : handler->publish(path, toBytes(page.html), roots);
    } else {
        // The report published last is dropped before the source file is loaded by its own file
        // URL.
        handler->clear();
        url = QUrl::fromLocalFile(path);
    }
    load(url);
    return url;
}

void CTarvexView::clearPage() {
    m_errorPage = false;
    m_showsReport = false;
    ReportSchemeHandler::forProfile(page()->profile())->clear();
    ImageSchemeHandler::forProfile(page()->profile())->setSession(nullptr);
    // Both flags and both handlers are reset before blanking, so nothing of the last report stays
    // reachable through the schemes.
    setUrl(QUrl(QStringLiteral("about:blank")));
}

std::shared_ptr<ImageSession> CTarvexView::imageSession() const {
    return ImageSchemeHandler::forProfile(page()->profile())->session();
}

// Does nothing when no picture session is set.
void CTarvexView::stopPictures() {
    if (const std::shared_ptr<ImageSession> session = imageSession()) {
        session->stop();
    }
}

void CTarvexView::zoomBy(double factor) {
    // The factor scales the current zoom: 0.3 scaled by 0.5 gives 0.15, which is held at 0.25.
    setZoomFactor(std::clamp(zoomFactor() * factor, kMinZoom, kMaxZoom));
}

}  // namespace tarvex::ui
