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

}  // namespace
