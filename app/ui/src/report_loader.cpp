/*
 * Opens a report file on a worker thread and hands the finished page to the view, reporting
 * progress along the way. open() takes a new request id, stores it in m_wanted and queues one
 * Request; workerLoop runs only the newest queued request through run, whose gate stops
 * prepareReport once that id is no longer wanted. Results return to the object's own thread as
 * queued calls (deliver, takePiece, endPieces, fail), and each does nothing unless its id is still
 * wanted. After the view has the page, its loadingChanged and loadProgress signals finish the
 * open. m_mutex guards m_next, m_running, m_stopping, the observer, the part sizes and the latest
 * image session.
 */
#include "ui/report_loader.h"

#include <QFileInfo>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include "appcore/image_folders.h"
#include "appcore/report_page.h"
#include "image_session.h"
#include "ui/page_stream.h"
#include "ui/tarvex_view.h"

namespace tarvex::ui {

namespace {

// How far an open has come when a step starts; the browser's own load takes the rest.
constexpr int kPercentBeforeStep[] = {2, 5, 35, 60};
// Percent reported when the page reaches the view. The browser's own 0 to 100 percent is then
// scaled into the range from here to 100.
constexpr int kPercentHandedOver = 80;

// The cast in reportStep uses the step as an index into kPercentBeforeStep, so the four steps must
// keep the values 0 to 3 in this order.
QString stepText(app::OpenStep step, const QString& name) {
    switch (step) {
        case app::OpenStep::Preparing:
            return ReportLoader::tr("Opening %1...").arg(name);
        case app::OpenStep::Reading:
            return ReportLoader::tr("Reading %1...").arg(name);
        case app::OpenStep::Converting:
            return ReportLoader::tr("Converting %1...").arg(name);
        case app::OpenStep::Rendering:
            return ReportLoader::tr("Laying out %1...").arg(name);
    }
    // Reached only for a value outside the four steps, and gives an empty text.
    return {};
}

}  // namespace

// The worker starts inside the initializer list, so every member workerLoop touches must be
// declared before m_thread, or it would be used before it is built.
ReportLoader::ReportLoader(CTarvexView* view, QObject* parent)
    : QObject(parent), m_pView(view), m_thread([this] { workerLoop(); }) {
    connect(m_pView->page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                // Only the end of the load this loader started counts. Events with no pending URL,
                // for another URL, or for a mere start are ignored.
                if (m_loadingUrl.isEmpty() || info.url() != m_loadingUrl ||
                    info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                    return;
                }
                // Clearing the URL first makes any later event for the same load fall through the
                // check above.
                m_loadingUrl.clear();
                m_busy = false;
                // The path is copied before the member is cleared, so loaded still carries it.
                const QString path = m_pendingPath;
                m_pendingPath.clear();
                // Only LoadSucceededStatus counts as success; any other ending status reports
                // false.
                emit loaded(path, info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
            });
    connect(m_pView, &QWebEngineView::loadProgress, this, [this](int percent) {
        if (!m_loadingUrl.isEmpty()) {
            // For example, a browser progress of 50 gives 80 + 50 * 20 / 100 = 90 percent.
            const int share = kPercentHandedOver + percent * (100 - kPercentHandedOver) / 100;
            emit progress(m_pendingPath, share,
                          tr("Showing %1...").arg(QFileInfo(m_pendingPath).fileName()));
        }
    });
}

// Un-wants any open so a running one stops at its next gate, drops the queued request, then wakes
// and joins the worker. The join waits for a run in progress to return.
ReportLoader::~ReportLoader() {
    m_wanted.store(0);
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_next.reset();
    }
    m_wake.notify_all();
    m_thread.join();
}

// The observer is called on the worker thread from reportStep, outside the lock. It is copied
// under the lock, so it can be replaced while an open runs.
void ReportLoader::setStepObserver(std::function<void(app::OpenStep)> observer) {
    const std::lock_guard lock(m_mutex);
    m_stepObserver = std::move(observer);
}

// Read once for each piecewise open in runInPieces, so a change only affects opens that reach that
// point afterwards.
void ReportLoader::setPartSizes(const app::PartSizes& sizes) {
    const std::lock_guard lock(m_mutex);
    m_partSizes = sizes;
}

// Supersedes any open in flight. The new id turns every gate and queued callback of the old open
// into a no-op, and the old stream is finished. m_next holds only the latest request, so rapid
// calls run just the last one.
void ReportLoader::open(const QString& path) {
    if (path.isEmpty()) {
        return;  // an empty path opens nothing
    }
    const quint64 id = ++m_lastId;
    m_wanted.store(id);
    dropStream();
    m_busy = true;
    m_pendingPath = path;
    // Cleared so load events of the previous page are ignored until the new page is shown.
    m_loadingUrl.clear();
    {
        const std::lock_guard lock(m_mutex);
        m_next = Request{id, path};
    }
    m_wake.notify_all();
}

// Does not wait for the worker. A running open returns at its next gate or wanted check, and
// callbacks already queued are dropped by their own checks.
void ReportLoader::cancel() {
    m_wanted.store(0);
    dropStream();
    {
        const std::lock_guard lock(m_mutex);
        m_next.reset();
    }
    m_busy = false;
    m_pendingPath.clear();
    m_loadingUrl.clear();
}

// Blocks until the worker is neither running nor holding a queued request; workerLoop notifies
// after each run.
void ReportLoader::waitUntilIdle() {
    std::shared_ptr<ImageSession> images;
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_running && !m_next; });
        // Empty when no session was made or it has already been released.
        images = m_latestImages.lock();
    }
    // An open stopped after its page was made may still hold its session on its way to the
    // window; a session handed to the view is the view's to stop.
    if (images && images != m_pView->imageSession()) {
        images->stop();
    }
}

// The lock is held except around run, so open and cancel can queue a new request while an open
// runs. The loop exits only on m_stopping.
void ReportLoader::workerLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_next.has_value(); });
        if (m_stopping) {
            return;
        }
        const Request request = *m_next;
        m_next.reset();
        // Set in the same locked section that empties m_next, so waitUntilIdle never sees both
        // false while a request is between the queue and run.
        m_running = true;
        lock.unlock();
        run(request.id, request.path);
        lock.lock();
        m_running = false;
        m_wake.notify_all();  // waitUntilIdle
    }
}

// Runs on the worker thread. The observer is called right away, while progress is queued to the
// object's thread and emitted only if the id is still wanted there.
void ReportLoader::reportStep(quint64 id, const QString& path, app::OpenStep step) {
    std::function<void(app::OpenStep)> observer;
    {
        const std::lock_guard lock(m_mutex);
        observer = m_stepObserver;
    }
    if (observer) {
        observer(step);
    }
    // For example, Reading (index 1) gives 5 percent and Rendering gives 60.
    const int percent = kPercentBeforeStep[static_cast<int>(step)];
    const QString what = stepText(step, QFileInfo(path).fileName());
    QMetaObject::invokeMethod(
        this,
        [this, id, path, percent, what] {
            if (wanted(id)) {
                emit progress(path, percent, what);
            }
        },
        Qt::QueuedConnection);
}

void ReportLoader::run(quint64 id, const QString& path) {
    // A DICOM report's pictures: its items are read beside the conversion, the instances it
    // refers to are looked for while the page is made and shown.
    std::shared_ptr<ImageSession> images;
    // Checks the id both before and after reporting, so a cancel made during the observer still
    // stops the open. On Reading, when pictures are wanted, it makes the image session and records
    // it for waitUntilIdle.
    const auto gate = [this, id, &path, &images](app::OpenStep step) {
        if (!wanted(id)) {
            return false;
        }
        if (step == app::OpenStep::Reading && m_picturesWanted.load()) {
            reportimages::ReportPictures::Options options;
            options.folders = app::readImageFolders();
            images = std::make_shared<ImageSession>(path.toStdString(), std::move(options));
            const std::lock_guard lock(m_mutex);
            m_latestImages = images;
        }
        reportStep(id, path, step);
        return wanted(id);
    };
    const app::PreparedReport prepared =
        app::prepareReport(path.toStdString(), gate, app::Conversion::Later);
    // When the open was stopped, or superseded since, nothing goes back to the GUI side.
    if (prepared.outcome == app::PreparedReport::Outcome::Stopped || !wanted(id)) {
        return;
    }
    if (prepared.outcome == app::PreparedReport::Outcome::Failed) {
        const QString message = QString::fromStdString(prepared.message);
        QMetaObject::invokeMethod(
            this, [this, id, path, message] { fail(id, path, message); }, Qt::QueuedConnection);
        return;
    }
    if (prepared.pagePath.empty()) {
        return;  // nothing to show for an empty path
    }
    // A DICOM file is converted while its page is made: both steps start together.
    const bool inPieces = !prepared.dicomPath.empty();
    // The Converting gate is passed only for a DICOM file. If it refuses, the short circuit skips
    // Rendering as well.
    if ((inPieces && !gate(app::OpenStep::Converting)) || !gate(app::OpenStep::Rendering)) {
        return;
    }
    app::PageParams params;
    // Pictures are used only when a session exists and waitForItems returns true. Otherwise the
    // session is dropped, so the view is never given it.
    if (images && images->waitForItems()) {
        params.emplace_back("images", "yes");
        // With a limit of 50, for example, 51 items make the pictures load lazily while 50 do not.
        if (images->itemCount() > m_picturesWithThePage.load()) {
            // Each picture costs the engine a document of its own: thousands of them would
            // hold the page's load back by minutes. They come as they are scrolled near.
            params.emplace_back("picture-loading", "lazy");
        }
    } else {
        images.reset();  // nothing to draw
    }
    if (inPieces) {
        runInPieces(id, path, prepared, params, images);
        return;
    }
    // Built on the worker thread. The shared pointer lets the queued call take the page without
    // copying it.
    auto page = std::make_shared<app::ReportPage>(app::buildPage(prepared.pagePath, params));
    // A last check avoids queuing a page nobody wants; deliver checks again on arrival.
    if (!wanted(id)) {
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, id, path, page, images] { deliver(id, path, page, images); },
        Qt::QueuedConnection);
}

// makePageInPieces asks the first callback whether to go on and passes each finished piece to the
// second. Each piece is queued to takePiece in order, and the outcome decides the final call.
void ReportLoader::runInPieces(quint64 id, const QString& path,
                               const app::PreparedReport& prepared, const app::PageParams& params,
                               const std::shared_ptr<ImageSession>& images) {
    // One description is shared by every queued piece; only the first piece uses it to show the
    // page.
    const auto described = std::make_shared<app::ReportPage>(app::pageInPieces(prepared));
    std::optional<app::PartSizes> sizes;
    {
        const std::lock_guard lock(m_mutex);
        sizes = m_partSizes;
    }
    const app::PiecesOutcome outcome = app::makePageInPieces(
        prepared, params, [this, id] { return wanted(id); },
        [this, id, &path, &described, &images](std::string_view piece) {
            // The queued call runs later, so it carries its own copy of the bytes rather than the
            // view.
            const QByteArray bytes(piece.data(), static_cast<qsizetype>(piece.size()));
            QMetaObject::invokeMethod(
                this,
                [this, id, path, described, images, bytes] {
                    takePiece(id, path, described, images, bytes);
                },
                Qt::QueuedConnection);
        },
        sizes);
    switch (outcome.result) {
        case app::PiecesOutcome::Result::Shown:
            // endPieces then finishes the stream the pieces went into.
            QMetaObject::invokeMethod(this, [this, id] { endPieces(id); }, Qt::QueuedConnection);
            break;
        case app::PiecesOutcome::Result::Failed: {
            const QString message = QString::fromStdString(outcome.message);
            QMetaObject::invokeMethod(
                this, [this, id, path, message] { fail(id, path, message); },
                Qt::QueuedConnection);
            break;
        }
        case app::PiecesOutcome::Result::ErrorPage: {
            // An error page has no pictures to draw.
            auto page = std::make_shared<app::ReportPage>(outcome.page);
            QMetaObject::invokeMethod(
                this, [this, id, path, page] { deliver(id, path, page, nullptr); },
                Qt::QueuedConnection);
            break;
        }
        // Stopped sends nothing back.
        case app::PiecesOutcome::Result::Stopped:
            break;
    }
}

// The first wanted piece creates the stream, puts itself in it and shows the page with it. Later
// pieces are appended to that stream. Setting m_loadingUrl lets loadingChanged end the open.
void ReportLoader::takePiece(quint64 id, const QString& path,
                             const std::shared_ptr<app::ReportPage>& page,
                             const std::shared_ptr<ImageSession>& images,
                             const QByteArray& piece) {
    if (!wanted(id)) {
        return;
    }
    if (m_stream) {
        m_stream->append(piece);
        return;
    }
    m_stream = std::make_shared<PageStream>();
    m_stream->append(piece);
    m_loadingUrl = m_pView->showPage(*page, images, m_stream);
    emit progress(path, kPercentHandedOver,
                  tr("Showing %1...").arg(QFileInfo(path).fileName()));
    emit pageHandedOver(path);
}

// Marks the id as no longer wanted, so late callbacks do nothing, and finishes the stream. The
// open itself ends later through loadingChanged, so m_busy stays set until then.
void ReportLoader::endPieces(quint64 id) {
    if (!wanted(id)) {
        return;
    }
    m_wanted.store(0);
    dropStream();
}

// Does nothing when there is no stream. finish marks the end of the data before this object lets
// go of it.
void ReportLoader::dropStream() {
    if (m_stream) {
        m_stream->finish();
        m_stream.reset();
    }
}

// Ends the open without a page: the id is un-wanted and the busy state cleared before failed is
// emitted.
void ReportLoader::fail(quint64 id, const QString& path, const QString& message) {
    if (!wanted(id)) {
        return;
    }
    m_wanted.store(0);
    m_busy = false;
    m_pendingPath.clear();
    emit failed(path, message);
}

// Shows a whole page at once. An error page from runInPieces may follow pieces already streamed,
// so dropStream finishes that stream before the new page replaces it.
void ReportLoader::deliver(quint64 id, const QString& path,
                           const std::shared_ptr<app::ReportPage>& page,
                           const std::shared_ptr<ImageSession>& images) {
    if (!wanted(id)) {
        return;
    }
    m_wanted.store(0);
    dropStream();
    m_loadingUrl = m_pView->showPage(*page, images);
    emit progress(path, kPercentHandedOver,
                  tr("Showing %1...").arg(QFileInfo(path).fileName()));
    emit pageHandedOver(path);
}

}  // namespace tarvex::ui
