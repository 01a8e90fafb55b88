#include "ui/tarvex_view.h"

#include <algorithm>
#include <optional>
#include <string>

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "render/xslt_render.h"
#include "report_scheme.h"

namespace tarvex::ui {

namespace {

constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 5.0;

QByteArray toBytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CTarvexView::CTarvexView(QWidget* parent) : QWebEngineView(parent) {
    // Files dropped on the window are opened by the frame, not navigated to by the browser.
    setAcceptDrops(false);
}

void CTarvexView::navigate(const std::string& path) {
    showFile(QString::fromStdString(path));
}

void CTarvexView::showFile(const QString& path) {
    ++m_navigations;
    m_errorPage = false;
    const std::string localPath = path.toStdString();
    const std::optional<std::string> href = render::stylesheetHref(localPath);
    if (!href) {
        load(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        return;
    }

    const render::RenderResult result = render::renderXmlFile(localPath);
    const QString folder = QFileInfo(path).absolutePath();
    if (!result.ok) {
        m_errorPage = true;
        const std::string title =
            tr("The report %1 could not be shown").arg(QFileInfo(path).fileName()).toStdString();
        showHtml(path, toBytes(render::errorPage(title, result.errors)), {});
        return;
    }
    // The page may load what sits beside the XML file and beside its stylesheet (its CSS).
    const QString stylesheetFolder =
        QFileInfo(QDir(folder).filePath(QString::fromStdString(*href))).absolutePath();
    showHtml(path, toBytes(result.html), {folder, stylesheetFolder});
}

void CTarvexView::showHtml(const QString& path, const QByteArray& html, const QStringList& roots) {
    ReportSchemeHandler* handler = ReportSchemeHandler::forProfile(page()->profile());
    load(handler->publish(path, html, roots));
}

void CTarvexView::zoomBy(double factor) {
    setZoomFactor(std::clamp(zoomFactor() * factor, kMinZoom, kMaxZoom));
}

}  // namespace tarvex::ui
