/*
 * Runs the instance look-up on a low-priority thread of its own, so the caller is not blocked
 * while the index is built. Each start makes a fresh stop flag and answer slot, which the thread
 * and the end handler share; the handler runs on this object's thread and emits finished only if
 * that run was not stopped. stop sets the flag and waits for the thread, and start and the
 * destructor both call it first, so only one look-up runs at a time.
 */
#include "version_lookup.h"

#include <QThread>

#include "appcore/image_folders.h"
#include "instances/instance_index.h"

namespace tarvex::ui {

namespace {

// Gives the path of the first uid, in the given order, that the index places in a readable file
// other than the report; an empty string means no index, a stop, or no match.
std::string lookFor(const std::string& reportPath, const std::vector<std::string>& uids,
                    const std::atomic<bool>* stop) {
    const instances::InstanceIndex::Sources sources{reportPath, app::readImageFolders()};
    const std::shared_ptr<const instances::InstanceIndex> index =
        instances::InstanceIndex::build(sources, {}, stop);
    // A stop during the build gives no answer, even when an index came back.
    if (!index || stop->load()) {
        return {};
    }
    for (const std::string& uid : uids) {
        const std::optional<instances::Located> found = index->find(uid);
        if (found && found->error.empty() && found->path != reportPath) {
            return found->path;
        }
    }
    return {};
}

}  // namespace

VersionLookup::VersionLookup(QObject* parent) : QObject(parent) {}

VersionLookup::~VersionLookup() {
    stop();
}

// Any earlier look-up is stopped and waited for before the new one starts.
void VersionLookup::start(const QString& reportPath, std::vector<std::string> uids) {
    stop();
    // A new flag and answer for each run: a stopped run keeps its own flag set even after m_stop
    // points to the next run's flag.
    auto stopFlag = std::make_shared<std::atomic<bool>>(false);
    auto answer = std::make_shared<std::string>();
    const std::string report = reportPath.toStdString();
    QThread* thread = QThread::create([report, uids = std::move(uids), stopFlag, answer] {
        *answer = lookFor(report, uids, stopFlag.get());
    });
    thread->setParent(this);  // a look-up stopped here goes with this object at the latest
    // The handler runs on this object's thread after the thread has ended, so reading the answer
    // cannot race with the thread writing it.
    connect(thread, &QThread::finished, this, [this, thread, stopFlag, answer, reportPath] {
        thread->deleteLater();
        // A stopped look-up's end may still have been queued: it answers nothing.
        if (stopFlag->load()) {
            return;
        }
        // Cleared so that a later stop has no thread to wait for.
        m_thread.clear();
        emit finished(reportPath, QString::fromStdString(*answer));
    });
    m_stop = stopFlag;
    m_thread = thread;
    thread->start(QThread::LowPriority);
}

void VersionLookup::stop() {
    if (m_thread.isNull()) {
        return;
    }
    // Setting the flag and then waiting blocks the caller until lookFor returns; the queued end
    // handler then sees the flag and only deletes the thread.
    m_stop->store(true);
    m_thread->wait();
    m_thread.clear();
}

}  // namespace tarvex::ui
