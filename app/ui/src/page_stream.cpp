#include "ui/page_stream.h"

#include <algorithm>
#include <cstring>

#include <QIODevice>

namespace tarvex::ui {

namespace {

// Reads a PageStream from its start. Sequential: the engine reads what there is, waits for
// readyRead when a read gives nothing, and ends the page when a read fails at the end.
class PageStreamReader final : public QIODevice {
public:
    PageStreamReader(std::shared_ptr<PageStream> stream, QObject* parent)
        : QIODevice(parent), m_stream(std::move(stream)) {
        connect(m_stream.get(), &PageStream::grew, this, &QIODevice::readyRead);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    [[nodiscard]] bool isSequential() const override { return true; }
    // Unknown until the page is finished: the engine must not take what there is now for the
    // whole length.
    [[nodiscard]] qint64 size() const override { return 0; }
    [[nodiscard]] qint64 bytesAvailable() const override {
        return std::max<qint64>(0, m_stream->size() - m_offset) + QIODevice::bytesAvailable();
    }
    [[nodiscard]] bool atEnd() const override {
        return m_stream->finished() && m_offset >= m_stream->size();
    }

protected:
    qint64 readData(char* data, qint64 max) override {
        const qsizetype copied = m_stream->copy(m_offset, data, static_cast<qsizetype>(max));
        if (copied == 0 && max > 0 && atEnd()) {
            return -1;  // the engine takes the end of a sequential device from this
        }
        m_offset += copied;
        return copied;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<PageStream> m_stream;
    qsizetype m_offset = 0;  // touched by the reading thread only
};

}  // namespace

void PageStream::append(QByteArrayView piece) {
    if (piece.isEmpty()) {
        return;
    }
    QByteArray bytes = piece.toByteArray();
    {
        const std::lock_guard lock(m_mutex);
        m_starts.push_back(m_size);
        m_size += bytes.size();
        m_pieces.push_back(std::move(bytes));
    }
    emit grew();
}

void PageStream::finish() {
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    emit grew();
}

bool PageStream::finished() const {
    const std::lock_guard lock(m_mutex);
    return m_finished;
}

qsizetype PageStream::size() const {
    const std::lock_guard lock(m_mutex);
    return m_size;
}

qsizetype PageStream::copy(qsizetype offset, char* to, qsizetype max) const {
    const std::lock_guard lock(m_mutex);
    if (offset < 0 || offset >= m_size || max <= 0) {
        return 0;
    }
    // The piece that holds offset, then the ones after it.
    auto at = static_cast<std::size_t>(
        std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin() - 1);
    qsizetype copied = 0;
    for (; at < m_pieces.size() && copied < max; ++at) {
        const QByteArray& bytes = m_pieces[at];
        const qsizetype from = offset + copied - m_starts[at];
        const qsizetype n = std::min(bytes.size() - from, max - copied);
        std::memcpy(to + copied, bytes.constData() + from, static_cast<std::size_t>(n));
        copied += n;
    }
    return copied;
}

QIODevice* PageStream::reader(QObject* parent) {
    return new PageStreamReader(shared_from_this(), parent);
}

}  // namespace tarvex::ui
