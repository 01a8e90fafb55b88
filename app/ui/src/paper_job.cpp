/*
 * Turns a report into one paper PDF through a chain of asynchronous steps driven by a hidden web
 * page. start loads the URL, onLoaded and waitForPictures wait for the page's images, and layOut
 * runs the layout script that splits the content into parts. printNextSegment prints each part to
 * its own PDF in its own orientation, and assemble joins the parts and adds page headers; a local
 * PDF file skips all of this and is taken as it is. Every step checks m_cancelled, and every
 * ending goes through finish, which emits finished once.
 */
#include "ui/paper_job.h"

#include <QFile>
#include <QPdfDocument>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

namespace tarvex::ui {

namespace {

// CSS pixels are 1/96 inch, so one millimetre is 96 / 25.4 ≈ 3.78 px.
constexpr double kCssPixelsPerMm = 96.0 / 25.4;

QString paperScript() {
    QFile file(QStringLiteral(":/tarvex/paper_layout.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        // An empty result makes layOut end the job with an error.
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// How long a job waits for the pictures of a page that loads them when scrolled near.
constexpr int kPictureCheckMs = 100;
constexpr int kPictureChecks = 6000;  // ten minutes

// Wide tables go across the paper (paper already set across stays so).
constexpr QPageLayout::Orientation kWideOrientation = QPageLayout::Landscape;

}  // namespace

// Width of the area inside the margins, in CSS pixels: a 190 mm paint rect gives 190 × 96 / 25.4 ≈
// 718 px.
double printableWidthPx(const QPageLayout& layout) {
    return layout.paintRect(QPageLayout::Millimeter).width() * kCssPixelsPerMm;
}

PaperJob::PaperJob(QWebEngineProfile* profile, const QUrl& url, const QPageLayout& paper,
                   QObject* parent)
    : QObject(parent), m_paper(paper), m_url(url), m_page(new QWebEnginePage(profile, this)) {
    connect(m_page, &QWebEnginePage::loadFinished, this, &PaperJob::onLoaded);
}

PaperJob::~PaperJob() = default;

void PaperJob::start() {
    // Only a local file whose path ends in .pdf, in any letter case, is taken as it is; anything
    // else is loaded into the web page.
    if (m_url.isLocalFile() && m_url.path().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        // The callers connect to finished after start(): end from the event loop.
        QTimer::singleShot(0, this, &PaperJob::takeShownPdf);
        return;
    }
    emit progress(tr("Loading the report"), 0, 1);
    m_page->load(m_url);
}

void PaperJob::cancel() {
    m_cancelled = true;
}

void PaperJob::takeShownPdf() {
    if (m_cancelled) {
        finish(tr("Cancelled."));
        return;
    }
    const QString path = m_url.toLocalFile();
    QFile file(path);
    QPdfDocument document;
    // The file is both opened and loaded as a PDF document, so an unreadable or pageless PDF fails
    // before its bytes are taken; the page count comes from the document.
    if (!file.open(QIODevice::ReadOnly) || document.load(path) != QPdfDocument::Error::None ||
        document.pageCount() < 1) {
        finish(tr("The PDF document could not be read for printing."));
        return;
    }
    m_result.pdf = file.readAll();
    m_result.pageCount = document.pageCount();
    finish(m_result.pdf.isEmpty() ? tr("The PDF document could not be read for printing.") : QString());
}

void PaperJob::onLoaded(bool ok) {
    // A page can report more than one load (a fragment, a redirect); the first one counts.
    disconnect(m_page, &QWebEnginePage::loadFinished, this, &PaperJob::onLoaded);
    if (m_cancelled) {
        finish(tr("Cancelled."));
        return;
    }
    if (!ok) {
        finish(tr("The report could not be loaded for printing."));
        return;
    }
    waitForPictures();
}

void PaperJob::waitForPictures() {
    if (m_cancelled) {
        finish(tr("Cancelled."));
        return;
    }
    // The JavaScript callback can arrive after this job is deleted; the QPointer is null then and
    // the callback does nothing.
    const QPointer<PaperJob> self(this);
    // Pictures that only have a data-src are started by copying it into src, and the count of
    // images not yet complete decides whether to check again.
    m_page->runJavaScript(
        QStringLiteral("(() => { let waiting = 0;"
                       " for (const i of document.images) {"
                       "   if (i.dataset.src && !i.getAttribute('src')) i.src = i.dataset.src;"
                       "   if (!i.complete) ++waiting; }"
                       " return waiting; })()"),
        QWebEngineScript::ApplicationWorld, [self](const QVariant& waiting) {
            if (!self) {
                return;
            }
            // Bounded: a picture that never comes is printed as the browser shows it.
            if (waiting.toInt() > 0 && ++self->m_pictureChecks < kPictureChecks) {
                QTimer::singleShot(kPictureCheckMs, self, &PaperJob::waitForPictures);
                return;
            }
            self->layOut();
        });
}

void PaperJob::layOut() {
    const QString script = paperScript();
    if (script.isEmpty()) {
        finish(tr("The page layout script is missing."));
        return;
    }
    emit progress(tr("Laying out the pages"), 0, 1);
    // The layout script gets two printable widths: the one for the paper's own orientation first,
    // then the one for wide parts.
    const QString call =
        QStringLiteral("tarvexPaper.prepare(%1, %2)")
            .arg(printableWidthPx(print::contentLayout(m_paper, m_paper.orientation())))
            .arg(printableWidthPx(print::contentLayout(m_paper, kWideOrientation)));
    const QPointer<PaperJob> self(this);
    m_page->runJavaScript(script + QLatin1Char('\n') + call, QWebEngineScript::ApplicationWorld,
                          [self](const QVariant& layout) {
                              if (self) {
                                  self->onPrepared(layout);
                              }
                          });
}

void PaperJob::onPrepared(const QVariant& layout) {
    if (m_cancelled) {
        finish(tr("Cancelled."));
        return;
    }
    const QVariantMap map = layout.toMap();
    const QVariantList content = map.value(QStringLiteral("content")).toList();
    if (content.isEmpty()) {
        finish(tr("The report could not be laid out for printing."));
        return;
    }
    m_header.patientName = map.value(QStringLiteral("patientName")).toString();
    m_header.patientId = map.value(QStringLiteral("patientId")).toString();
    m_header.birthDate = map.value(QStringLiteral("birthDate")).toString();
    m_header.title = map.value(QStringLiteral("title")).toString();
    m_header.date = map.value(QStringLiteral("date")).toString();
    for (int i = 0; i < content.size(); ++i) {
        // The content list is indexed by part; even indices print in the paper's orientation and
        // odd ones across it, and a part whose entry is not above 0 is skipped: content [3, 0, 2]
        // gives parts 0 and 2, both upright.
        if (content[i].toInt() > 0) {
            m_segments.push_back({i, i % 2 == 1 ? kWideOrientation
                                                : m_paper.orientation()});
        }
    }
    if (m_segments.empty()) {
        m_segments.push_back({0, m_paper.orientation()});  // an empty report: one blank page
    }
    printNextSegment();
}

void PaperJob::printNextSegment() {
    if (m_cancelled) {
        finish(tr("Cancelled."));
        return;
    }
    if (m_next == m_segments.size()) {
        assemble();
        return;
    }
    const Segment segment = m_segments[m_next];
    // The total is one more than the number of parts, so the last step, assemble, has its own
    // share of the bar.
    emit progress(tr("Printing part %1 of %2").arg(m_next + 1).arg(m_segments.size()),
                  static_cast<int>(m_next), static_cast<int>(m_segments.size()) + 1);
    const QPointer<PaperJob> self(this);
    // Each part is shown alone by the script, then printed with the layout for its own
    // orientation.
    const QPageLayout layout = print::contentLayout(m_paper, segment.orientation);
    m_page->runJavaScript(
        QStringLiteral("tarvexPaper.show(%1)").arg(segment.index),
        QWebEngineScript::ApplicationWorld, [self, layout](const QVariant&) {
            if (!self) {
                return;
            }
            self->m_page->printToPdf(
                [self](const QByteArray& pdf) {
                    if (self) {
                        self->onPartPrinted(pdf);
                    }
                },
                layout);
        });
}

void PaperJob::onPartPrinted(const QByteArray& pdf) {
    if (pdf.isEmpty()) {
        finish(tr("The browser could not print the report."));
        return;
    }
    m_parts.push_back(pdf);
    ++m_next;
    // The browser calls back inside its own print step; the next one starts from the event loop.
    QTimer::singleShot(0, this, &PaperJob::printNextSegment);
}

void PaperJob::assemble() {
    emit progress(tr("Adding page headers"), static_cast<int>(m_segments.size()),
                  static_cast<int>(m_segments.size()) + 1);
    // The parts are joined in print order with the header fields from the layout result and the
    // paper's margins.
    m_result = print::assemblePaperPdf(m_parts, m_header, print::paperMarginsMm(m_paper));
    m_parts.clear();
    finish(m_result.ok() ? QString() : m_result.error);
}

void PaperJob::finish(const QString& error) {
    // Only the first call counts: a callback that arrives after a cancellation or failure cannot
    // emit finished a second time.
    if (m_done) {
        return;
    }
    m_done = true;
    if (!error.isEmpty()) {
        // On failure any partial result is dropped, so the result holds only the error.
        m_result = print::PaperPdf{};
        m_result.error = error;
    }
    emit finished(error.isEmpty());
}

}  // namespace tarvex::ui
