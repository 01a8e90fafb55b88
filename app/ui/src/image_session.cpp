/*
 * Runs a report's picture work on its own thread: it opens the report, publishing the item count
 * as soon as the content is read, then stores the built pictures and serves queued requests one at
 * a time. One mutex and one condition variable guard the shared state and wake every waiter,
 * whether it waits for the items, the build, new requests or the end; m_stop is atomic so the
 * opening code can be given it without the lock. Drawn pictures are cached by URL on the session
 * thread.
 */
#include "image_session.h"

#include "reportimages/picture.h"

namespace tarvex::ui {

ImageSession::ImageSession(std::string reportPath, reportimages::ReportPictures::Options options)
    : m_reportPath(std::move(reportPath)),
      m_options(std::move(options)),
      m_thread([this] { run(); }) {}

ImageSession::~ImageSession() {
    stop();
    m_thread.join();
}

void ImageSession::stop() {
    // Queued requests are dropped so none is answered; the wait then lasts until run has set
    // m_finished.
    std::unique_lock lock(m_mutex);
    m_stop.store(true);
    m_requests.clear();
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_finished; });
}

bool ImageSession::waitForItems() {
    std::unique_lock lock(m_mutex);
    // Also wakes on stop, so no caller keeps waiting for the items of a session being dropped.
    m_changed.wait(lock, [this] { return m_items != Items::Unknown || m_stop.load(); });
    return m_items == Items::Some && !m_stop.load();
}

bool ImageSession::waitUntilBuilt(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_built; });
}

void ImageSession::request(std::string url, Done done) {
    {
        const std::lock_guard lock(m_mutex);
        // After stop nothing more is queued, so done for a late request never runs.
        if (m_stop.load()) {
            return;
        }
        m_requests.emplace_back(std::move(url), std::move(done));
    }
    m_changed.notify_all();
}

std::size_t ImageSession::itemCount() const {
    const std::lock_guard lock(m_mutex);
    return m_itemCount;
}

std::shared_ptr<const reportimages::ReportPictures> ImageSession::pictures() const {
    const std::lock_guard lock(m_mutex);
    return m_pictures;
}

ImageSession::Picture ImageSession::draw(const std::string& url) {
    // Only the session thread touches m_drawn, so it needs no lock.
    if (auto it = m_drawn.find(url); it != m_drawn.end()) {
        return it->second;
    }
    std::shared_ptr<const reportimages::ReportPictures> pictures;
    std::string error;
    {
        const std::lock_guard lock(m_mutex);
        pictures = m_pictures;
        error = m_error;
    }
    // Without built pictures every URL gets a placeholder stating the error, and that placeholder
    // is cached as well.
    Picture picture = pictures ? pictures->picture(url)
                               : Picture{"image/svg+xml",
                                         reportimages::placeholderSvg(
                                             "The report's images cannot be found: " + error,
                                             m_options.thumbnail),
                                         false};
    return m_drawn.emplace(url, std::move(picture)).first->second;
}

void ImageSession::run() {
    reportimages::ReportPictures::Opened opened = reportimages::ReportPictures::open(
        m_reportPath, m_options, &m_stop, [this](const reportimages::ReportContent& content) {
            {
                const std::lock_guard lock(m_mutex);
                m_items = content.items.empty() ? Items::None : Items::Some;
                m_itemCount = content.items.size();
            }
            m_changed.notify_all();
        });
    std::unique_lock lock(m_mutex);
    if (m_items == Items::Unknown) {
        m_items = Items::None;  // the report could not be read
    }
    m_pictures = std::move(opened.pictures);
    m_error = std::move(opened.error);
    m_built = true;
    m_changed.notify_all();
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop.load() || !m_requests.empty(); });
        if (m_stop.load()) {
            m_finished = true;
            m_changed.notify_all();
            return;
        }
        auto [url, done] = std::move(m_requests.front());
        m_requests.pop_front();
        // Unlocked while drawing, so request, stop and the getters are not held up by a slow
        // decode.
        lock.unlock();
        const Picture picture = draw(url);
        // Skips the answer when stop came during the draw.
        if (!m_stop.load()) {
            done(picture);
        }
        lock.lock();
    }
}

}  // namespace tarvex::ui
