#include "ui/tarvex_view.h"

#include <algorithm>
#include <string>

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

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
    connect(this, &QWebEngineView::printFinished, this, [this] { m_jobRunning = false; });
    connect(page(), &QWebEnginePage::pdfPrintingFinished, this,
            [this](const QString& path, bool ok) {
                m_jobRunning = false;
                if (!ok && path == m_createdForPdf && QFileInfo(path).size() == 0) {
                    QFile::remove(path);  // nothing of a failed export stays behind
                }
                m_createdForPdf.clear();
                emit pdfSaved(path, ok);
            });
}

void CTarvexView::navigate(const std::string& path) {
    static_cast<void>(showPage(app::buildPage(path)));
}

void CTarvexView::showFile(const QString& path) {
    navigate(path.toStdString());
}

QUrl CTarvexView::showPage(const app::ReportPage& page) {
    ++m_navigations;
    m_errorPage = page.errorPage;
    m_showsReport = !page.errorPage;
    const QString path = QString::fromStdString(page.sourcePath);
    ReportSchemeHandler* handler = ReportSchemeHandler::forProfile(this->page()->profile());
    QUrl url;
    if (page.transformed) {
        QStringList roots;
        for (const std::string& folder : page.servedFolders) {
            roots.append(QString::fromStdString(folder));
        }
        url = handler->publish(path, toBytes(page.html), roots);
    } else {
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
    setUrl(QUrl(QStringLiteral("about:blank")));
}

bool CTarvexView::printOn(QPrinter* printer) {
    if (m_jobRunning) {
        return false;
    }
    m_jobRunning = true;
    print(printer);
    return true;
}

bool CTarvexView::saveAsPdf(const QString& path, const QPageLayout& layout) {
    if (m_jobRunning) {
        return false;
    }
    m_jobRunning = true;
    // The engine makes a new file for its owner alone; made here first, it gets the mode every
    // new file of the user gets (the umask), and the engine writes into it.
    m_createdForPdf.clear();
    QFile target(path);
    if (!target.exists() && target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        target.close();
        m_createdForPdf = path;
    }
    page()->printToPdf(path, layout);
    return true;
}

void CTarvexView::zoomBy(double factor) {
    setZoomFactor(std::clamp(zoomFactor() * factor, kMinZoom, kMaxZoom));
}

}  // namespace tarvex::ui
