/*
 * Serves the browser engine's requests for the report scheme. publish registers one page under its
 * absolute path, as fixed HTML or a PageStream, and returns its URL. requestStarted answers with
 * that page, or with a file on disk whose canonical path lies below one of the page's root
 * folders. Each publish replaces whatever was served before.
 */
#include "report_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

#include "ui/page_stream.h"

namespace tarvex::ui {

// Reuses the handler already installed for the scheme when it is of this class. Otherwise it makes
// a new one owned by the profile.
ReportSchemeHandler* ReportSchemeHandler::forProfile(QWebEngineProfile* profile) {
    const QByteArray scheme(kReportScheme);
    if (auto* installed = qobject_cast<ReportSchemeHandler*>(
            const_cast<QWebEngineUrlSchemeHandler*>(profile->urlSchemeHandler(scheme)))) {
        return installed;
    }
    auto* handler = new ReportSchemeHandler(profile);
    profile->installUrlSchemeHandler(scheme, handler);
    return handler;
}

QUrl ReportSchemeHandler::publish(const QString& path, const QByteArray& html,
                                  const QStringList& roots) {
    return publish(path, Page{html, nullptr, {}}, roots);
}

QUrl ReportSchemeHandler::publish(const QString& path, std::shared_ptr<PageStream> stream,
                                  const QStringList& roots) {
    return publish(path, Page{{}, std::move(stream), {}}, roots);
}

// A root that does not exist has an empty canonical path and is skipped.
QUrl ReportSchemeHandler::publish(const QString& path, Page page, const QStringList& roots) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const QString& root : roots) {
        const QString canonical = QFileInfo(root).canonicalFilePath();
        if (!canonical.isEmpty()) {
            page.roots.append(canonical);
        }
    }
    // One document at a time: the previous page and its folders stop being served.
    m_pages.clear();
    m_pages.insert(absolute, page);

    QUrl url;
    url.setScheme(QString::fromLatin1(kReportScheme));
    url.setPath(absolute);
    // Publishing the same file twice gives v=1 and then v=2, so the URL always differs.
    url.setQuery(QStringLiteral("v=%1").arg(++m_generation));
    return url;
}

// Adding the slash keeps /data/rep from admitting /data/report/x. A root folder itself is never
// served.
bool ReportSchemeHandler::mayServe(const QString& canonicalPath) const {
    for (const Page& page : m_pages) {
        for (const QString& root : page.roots) {
            if (canonicalPath.startsWith(root + QLatin1Char('/'))) {
                return true;
            }
        }
    }
    return false;
}

// The published page is found by the URL's path. The buffer is parented to the job, so it is freed
// along with it.
void ReportSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QString path = job->requestUrl().path();
    if (auto it = m_pages.constFind(path); it != m_pages.constEnd()) {
        if (it->stream) {
            job->reply("text/html;charset=utf-8", it->stream->reader(job));
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(it->html);
        buffer->open(QIODevice::ReadOnly);
        job->reply("text/html;charset=utf-8", buffer);
        return;
    }

    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // Canonical paths resolve links, so a link below a root that points outside it fails mayServe.
    // A missing file has an empty canonical path.
    if (canonical.isEmpty() || !info.isFile() || !mayServe(canonical)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* file = new QFile(canonical, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QMimeDatabase mimes;
    // The type is chosen from the file's extension alone.
    job->reply(mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension).name().toUtf8(), file);
}

}  // namespace tarvex::ui
