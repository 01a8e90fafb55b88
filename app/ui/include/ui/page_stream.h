// A page that grows while the view shows it: the report loader appends the pieces of a large
// report's page as they are made, and the browser engine lays out what it has so far, so the
// first screen shows long before the last piece is made.
//
// append() and finish() run on the UI thread. The engine reads through devices made by
// reader(), on its own thread; each reader starts at the beginning (a reload reads it all
// again), and ends once the page is finished and read to its end.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

class QIODevice;

namespace tarvex::ui {

class PageStream final : public QObject, public std::enable_shared_from_this<PageStream> {
    Q_OBJECT
public:
    PageStream() = default;

    void append(QByteArrayView piece);
    // No more pieces come.
    void finish();
    [[nodiscard]] bool finished() const;
    [[nodiscard]] qsizetype size() const;

    // A fresh device that reads the page from its start; it keeps the stream alive.
    [[nodiscard]] QIODevice* reader(QObject* parent);

    // Copies the bytes from offset on, at most max; how many.
    qsizetype copy(qsizetype offset, char* to, qsizetype max) const;

signals:
    // More bytes, or the end: readers tell the engine to read again.
    void grew();

private:
    mutable std::mutex m_mutex;  // the engine's thread reads while the UI thread appends
    // The pieces as they came, each with where it starts in the page: appending never moves
    // what is there (one growing array copied tens of megabytes on the UI thread).
    std::vector<QByteArray> m_pieces;
    std::vector<qsizetype> m_starts;
    qsizetype m_size = 0;
    bool m_finished = false;
};

}  // namespace tarvex::ui
