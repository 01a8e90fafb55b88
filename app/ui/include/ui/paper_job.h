// One print or export: the shown report laid out on paper as one vector PDF with selectable text.
//
// The job loads the report into a hidden page of its own (the view on screen stays as it is),
// opens everything folded, moves tables too wide for the paper onto landscape pages (splitting
// them into column groups when even that is too narrow), prints each portrait or landscape
// stretch with the browser's printToPdf, then joins the parts and stamps the running header and
// "Page N of M" on every page. Print, Print Preview, Export as PDF, --pdf and --print all use it.
// An encapsulated PDF document (shown as a local .pdf page) is handed on as it is.
#pragma once

#include <vector>

#include <QByteArray>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QUrl>

#include "print/paper_pdf.h"
#include "print/running_header.h"

class QWebEnginePage;
class QWebEngineProfile;

namespace tarvex::ui {

class PaperJob final : public QObject {
    Q_OBJECT
public:
    // url: the page to lay out, served by profile (the view's); paper: size, orientation, margins.
    PaperJob(QWebEngineProfile* profile, const QUrl& url, const QPageLayout& paper,
             QObject* parent = nullptr);
    ~PaperJob() override;

    void start();
    // Stops after the step the browser is working on; finished(false) follows.
    void cancel();
    [[nodiscard]] bool cancelled() const { return m_cancelled; }

    // After finished(true): the PDF and its page count; after finished(false): why.
    [[nodiscard]] const print::PaperPdf& result() const { return m_result; }
    [[nodiscard]] const print::RunningHeader& header() const { return m_header; }
    [[nodiscard]] QString error() const { return m_result.error; }

signals:
    // done of total steps; step says what is being done.
    void progress(const QString& step, int done, int total);
    void finished(bool ok);

private:
    struct Segment {
        int index;
        QPageLayout::Orientation orientation;
    };

    // An encapsulated PDF document shown as itself goes to paper as it is, byte for byte.
    void takeShownPdf();
    void onLoaded(bool ok);
    // Pictures a large page loads only when scrolled near are all loaded before the layout.
    void waitForPictures();
    void layOut();
    void onPrepared(const QVariant& layout);
    void printNextSegment();
    void onPartPrinted(const QByteArray& pdf);
    void assemble();
    void finish(const QString& error);

    QPageLayout m_paper;
    QUrl m_url;
    QWebEnginePage* m_page = nullptr;
    std::vector<Segment> m_segments;
    std::size_t m_next = 0;
    std::vector<QByteArray> m_parts;
    print::RunningHeader m_header;
    print::PaperPdf m_result;
    bool m_cancelled = false;
    bool m_done = false;
    int m_pictureChecks = 0;
};

// Width of the printable area of a layout in CSS pixels (96 per inch), as the browser lays out.
[[nodiscard]] double printableWidthPx(const QPageLayout& layout);

}  // namespace tarvex::ui
