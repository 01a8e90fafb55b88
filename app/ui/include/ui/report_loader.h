// Opens reports without blocking the window.
//
// Reading, conversion and the stylesheet step run on one worker thread, one open at a time,
// through the same steps the document runs in place (appcore/open_pipeline.h,
// appcore/report_page.h). A newer open, or cancel(), stops the open that runs at its next
// step, and the outcome of a stopped open never reaches the window. The window hears of an
// open through the signals below, always for the newest one only. A DICOM report's pictures
// come from an image session (image_session.h) started beside its conversion and handed to
// the view with the page.
//
// This class is the one hand-off from the worker to the view. The page of a DICOM file goes
// to the view piece by piece as it is made (a large report in parts, first screen first): the
// first piece hands the page over, the next ones are appended while the view shows what it
// has, and the load ends with the last one. Other pages go over whole (deliver()).
//
// The worker reads the INI store and the dictionary: whoever changes either (the Setting
// command) calls waitUntilIdle() first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <QObject>
#include <QString>
#include <QUrl>

#include "appcore/open_pipeline.h"
#include "appcore/report_page.h"

namespace tarvex::ui {

class CTarvexView;
class ImageSession;
class PageStream;

class ReportLoader final : public QObject {
    Q_OBJECT
public:
    ReportLoader(CTarvexView* view, QObject* parent);
    ~ReportLoader() override;  // stops the open that runs and waits for the worker

    // Starts opening path; an open still running is stopped and dropped.
    void open(const QString& path);
    // Stops and drops the open that runs, if any (Close, New).
    void cancel();
    // Returns once the worker has finished the step it is in (an open keeps running), and the
    // image session of the newest open that was not handed to the view has stopped reading.
    void waitUntilIdle();
    // True from open() until failed(), loaded() or cancel().
    [[nodiscard]] bool isBusy() const { return m_busy; }
    // The path of the open in progress, or empty.
    [[nodiscard]] const QString& pendingPath() const { return m_pendingPath; }

    // Whether a DICOM report's pictures are shown (on unless turned off: --no-images). Takes
    // effect from the next open.
    void setPicturesWanted(bool wanted) { m_picturesWanted.store(wanted); }
    // A report with more picture items than this loads them as they are scrolled near, after
    // its page (each costs the engine a document of its own). From the next open.
    void setPicturesWithThePage(std::size_t most) { m_picturesWithThePage.store(most); }

    // For tests: called on the worker thread before each step of every open.
    void setStepObserver(std::function<void(app::OpenStep)> observer);
    // For tests: DICOM reports are cut into parts of these sizes (a small report in several
    // pieces), from the next open.
    void setPartSizes(const app::PartSizes& sizes);

signals:
    // Progress of the newest open: a share in percent and what happens now.
    void progress(const QString& path, int percent, const QString& what);
    // The open of path failed; message is the viewer's text. Nothing else changed.
    void failed(const QString& path, const QString& message);
    // The view now shows (is loading) the page of path: the document is path from here on.
    void pageHandedOver(const QString& path);
    // The view finished loading the page of path.
    void loaded(const QString& path, bool ok);

private:
    struct Request {
        quint64 id;
        QString path;
    };

    // Worker thread: waits for requests and runs them, newest only.
    void workerLoop();
    // Worker thread: the steps of open number id.
    void run(quint64 id, const QString& path);
    // UI thread: hands the page of open number id to the view, unless a newer open came.
    void deliver(quint64 id, const QString& path, const std::shared_ptr<app::ReportPage>& page,
                 const std::shared_ptr<ImageSession>& images);
    // Worker thread: the page of a DICOM file, made and sent piece by piece.
    void runInPieces(quint64 id, const QString& path, const app::PreparedReport& prepared,
                     const app::PageParams& params, const std::shared_ptr<ImageSession>& images);
    // UI thread: one piece of the page of open number id; the first hands the page over, with
    // the session that draws its pictures.
    void takePiece(quint64 id, const QString& path, const std::shared_ptr<app::ReportPage>& page,
                   const std::shared_ptr<ImageSession>& images, const QByteArray& piece);
    // UI thread: the last piece of open number id went out.
    void endPieces(quint64 id);
    // Ends the page being streamed, if any (it stays as far as it came).
    void dropStream();
    void fail(quint64 id, const QString& path, const QString& message);
    [[nodiscard]] bool wanted(quint64 id) const { return m_wanted.load() == id; }
    void reportStep(quint64 id, const QString& path, app::OpenStep step);

    CTarvexView* m_pView;
    std::atomic<quint64> m_wanted{0};  // the newest open; 0 after cancel()
    std::atomic<bool> m_picturesWanted{true};
    std::atomic<std::size_t> m_picturesWithThePage{100};
    quint64 m_lastId = 0;
    bool m_busy = false;
    QString m_pendingPath;
    QUrl m_loadingUrl;  // the page handed to the view, until its load ends
    std::shared_ptr<PageStream> m_stream;  // the page of the open that is still being made
    std::function<void(app::OpenStep)> m_stepObserver;  // set before the first open

    // Shared with the worker thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Request> m_next;
    std::weak_ptr<ImageSession> m_latestImages;  // of the newest open
    std::optional<app::PartSizes> m_partSizes;    // for tests
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;  // last: starts once everything above exists
};

}  // namespace tarvex::ui
