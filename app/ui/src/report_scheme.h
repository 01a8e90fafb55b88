// Serves report pages to the browser engine under the "tarvex:" scheme.
//
// A published page answers at tarvex:<absolute path of its XML file>, so links relative to that
// file (the CSS beside the stylesheet) resolve to tarvex:<folder>/<name>; those are served from
// disk, but only from below the folders the page was published with.
#pragma once

#include <memory>

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace tarvex::ui {

class PageStream;

inline constexpr char kReportScheme[] = "tarvex";

class ReportSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    // The handler installed on profile, created and installed on first use.
    static ReportSchemeHandler* forProfile(QWebEngineProfile* profile);

    // Makes html answer for the file at path; files below any of roots are served as they are.
    // Returns the URL to load (a fresh one on every call, so a reload is never skipped).
    QUrl publish(const QString& path, const QByteArray& html, const QStringList& roots);
    // The same for a page that is still being made: it is served as it grows.
    QUrl publish(const QString& path, std::shared_ptr<PageStream> stream, const QStringList& roots);
    // Stops serving every page and its folders.
    void clear() { m_pages.clear(); }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    explicit ReportSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

    [[nodiscard]] bool mayServe(const QString& canonicalPath) const;

    struct Page {
        QByteArray html;
        std::shared_ptr<PageStream> stream;  // instead of html, when set
        QStringList roots;                   // canonical folders
    };
    QUrl publish(const QString& path, Page page, const QStringList& roots);
    QHash<QString, Page> m_pages;  // by absolute path
    quint64 m_generation = 0;
};

}  // namespace tarvex::ui
