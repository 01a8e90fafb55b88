// A page that grows while it is read: each reader gets every byte in order from the start,
// waits (a read gives 0) while more may come, and ends (a read fails, atEnd) only once the page
// is finished and read to its end.
#include "ui/page_stream.h"

#include <memory>

#include <QIODevice>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using tarvex::ui::PageStream;

QByteArray readNow(QIODevice& reader) {
    QByteArray got;
    char buffer[4];
    for (qint64 n = reader.read(buffer, sizeof buffer); n > 0;
         n = reader.read(buffer, sizeof buffer)) {
        got.append(buffer, n);
    }
    return got;
}

TEST(PageStreamTest, ReadersFollowThePageAndEndWithIt) {
    auto stream = std::make_shared<PageStream>();
    QObject owner;
    QIODevice* early = stream->reader(&owner);
    QSignalSpy woken(early, &QIODevice::readyRead);

    stream->append("<html><body>first");
    EXPECT_EQ(readNow(*early), "<html><body>first");
    char byte = 0;
    EXPECT_EQ(early->read(&byte, 1), 0);  // waits for more
    EXPECT_FALSE(early->atEnd());

    stream->append("");
    stream->append(" second</body></html>");
    EXPECT_EQ(woken.count(), 2);  // once per piece that holds bytes
    EXPECT_EQ(readNow(*early), " second</body></html>");
    EXPECT_FALSE(early->atEnd());

    stream->finish();
    EXPECT_EQ(woken.count(), 3);
    EXPECT_TRUE(early->atEnd());
    EXPECT_EQ(early->read(&byte, 1), -1);

    // A reader made later (a reload) reads the whole page from its start.
    QIODevice* late = stream->reader(&owner);
    EXPECT_FALSE(late->atEnd());
    EXPECT_EQ(readNow(*late), "<html><body>first second</body></html>");
    EXPECT_TRUE(late->atEnd());
}

// The page is kept as the pieces came: a copy from any offset, of any length, gives the
// bytes of the whole page there, across as many pieces as it spans.
TEST(PageStreamTest, CopiesGoAcrossPieces) {
    PageStream stream;
    const QByteArray whole = "abcdefgh";
    for (const char* piece : {"abc", "d", "efg", "h"}) {
        stream.append(piece);
    }
    ASSERT_EQ(stream.size(), whole.size());
    for (qsizetype offset = 0; offset <= whole.size(); ++offset) {
        for (qsizetype max = 0; max <= whole.size() + 1; ++max) {
            char out[16] = {};
            const qsizetype n = stream.copy(offset, out, max);
            EXPECT_EQ(QByteArray(out, n), whole.mid(offset, max)) << offset << " " << max;
        }
    }
}

}  // namespace
