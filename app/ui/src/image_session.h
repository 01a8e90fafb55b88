// The pictures of one report in the window, made off the UI thread: the report's picture
// items are read, the index of the instances it refers to is built (seconds on a large
// folder), and then each picture the page asks for is drawn, one after another, on the
// session's own thread. The page shows at once; its pictures arrive as they are drawn.
//
// Dropping the session stops its work and waits for its thread (a header read or a frame
// decode at most). The toolkit's dictionary must stay as it is while a session works: the
// Setting command drops the session before it changes the dictionary.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "reportimages/report_pictures.h"

namespace tarvex::ui {

class ImageSession {
public:
    using Picture = reportimages::ReportPictures::Picture;
    using Done = std::function<void(const Picture&)>;

    // Starts reading reportPath (a DICOM file) at once.
    ImageSession(std::string reportPath, reportimages::ReportPictures::Options options);
    ~ImageSession();
    ImageSession(const ImageSession&) = delete;
    ImageSession& operator=(const ImageSession&) = delete;

    [[nodiscard]] const std::string& reportPath() const { return m_reportPath; }

    // Waits until the report's picture items are known: true when it has any, false when it
    // has none, cannot be read, or the session is being dropped.
    [[nodiscard]] bool waitForItems();
    // The report's picture items, once waitForItems has returned (0 before).
    [[nodiscard]] std::size_t itemCount() const;

    // Asks for the picture at a picture address (reportimages/image_url.h). done runs on the
    // session's thread once the picture is drawn, or a placeholder that says why there is
    // none; never after the session is gone. Pictures are kept: asking again is cheap.
    void request(std::string url, Done done);

    // The report's pictures once the index is built, else null.
    [[nodiscard]] std::shared_ptr<const reportimages::ReportPictures> pictures() const;

    // Waits (at most timeout) until the index is built; true when it is.
    [[nodiscard]] bool waitUntilBuilt(std::chrono::milliseconds timeout);

    // Stops the session's work and returns once its thread no longer reads files (before the
    // dictionary changes). Requests are no longer answered; the pictures built stay readable.
    void stop();

private:
    enum class Items { Unknown, None, Some };

    void run();
    [[nodiscard]] Picture draw(const std::string& url);

    const std::string m_reportPath;
    const reportimages::ReportPictures::Options m_options;
    std::atomic<bool> m_stop{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Items m_items = Items::Unknown;
    std::size_t m_itemCount = 0;
    bool m_built = false;
    bool m_finished = false;  // the thread's work is over
    std::shared_ptr<const reportimages::ReportPictures> m_pictures;
    std::string m_error;  // why the report gives no pictures
    std::deque<std::pair<std::string, Done>> m_requests;
    std::map<std::string, Picture> m_drawn;  // session thread only

    std::thread m_thread;  // last: starts once everything above exists
};

}  // namespace tarvex::ui
