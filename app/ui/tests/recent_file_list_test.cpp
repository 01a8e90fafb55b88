/*
 * Tests RecentFileList against its QSettings storage, kept under the "Recent File List" group for
 * the organisation and application names used here. Because each instance stores its changes, a
 * new instance, or a second one alive at the same time, starts from what another one stored. Every
 * test first calls clearStoredList, so its results do not depend on an earlier test.
 */
#include "ui/recent_file_list.h"

#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

void clearStoredList() {
    QSettings settings(QStringLiteral("Local AppWizard-Generated Applications"),
                       QStringLiteral("Tarvex"));
    settings.remove(QStringLiteral("Recent File List"));
}

// Adding a to e keeps the four newest, giving e, d, c, b. Adding c again moves it to the front
// instead of listing it twice, giving c, e, d, b.
TEST(RecentFileListTest, KeepsFourNewestFirstWithoutDuplicatesAcrossInstances) {
    clearStoredList();
    {
        RecentFileList list;
        for (const char* name : {"/r/a.dcm", "/r/b.dcm", "/r/c.dcm", "/r/d.dcm", "/r/e.dcm"}) {
            list.add(QString::fromLatin1(name));
        }
        list.add(QStringLiteral("/r/c.dcm"));
        EXPECT_EQ(list.files(),
                  (QStringList{QStringLiteral("/r/c.dcm"), QStringLiteral("/r/e.dcm"),
                               QStringLiteral("/r/d.dcm"), QStringLiteral("/r/b.dcm")}));
    }
    // Built after the first list has gone out of scope, so it can only see the entries through
    // what was stored.
    RecentFileList reread;
    EXPECT_EQ(reread.files().size(), RecentFileList::kSize);
    EXPECT_EQ(reread.files().first(), QStringLiteral("/r/c.dcm"));

    QSettings settings(QStringLiteral("Local AppWizard-Generated Applications"),
                       QStringLiteral("Tarvex"));
    // The stored keys count from File1, so File4 holds the oldest of the four entries kept, b.
    EXPECT_EQ(settings.value(QStringLiteral("Recent File List/File4")).toString(),
              QStringLiteral("/r/b.dcm"));
    // The settings file lives in the test's own folder, not the user's.
    EXPECT_TRUE(settings.fileName().startsWith(testing::scratchDir()))
        << settings.fileName().toStdString();

    // The removal is stored at once, so a brand-new list reads only three entries.
    reread.remove(QStringLiteral("/r/e.dcm"));
    EXPECT_EQ(RecentFileList().files().size(), 3);
}

// Two windows at once: each change starts from what the other one stored.
TEST(RecentFileListTest, AChangeKeepsWhatAnotherWindowStoredMeanwhile) {
    clearStoredList();
    RecentFileList first;
    RecentFileList second;
    // first stores its entry before second adds, so second's change keeps that entry, newest
    // first.
    first.add(QStringLiteral("/r/first.dcm"));
    second.add(QStringLiteral("/r/second.dcm"));
    const QStringList both{QStringLiteral("/r/second.dcm"), QStringLiteral("/r/first.dcm")};
    EXPECT_EQ(second.files(), both);
    EXPECT_EQ(RecentFileList().files(), both);

    // Removing a path that is not listed still picks up the list that second stored.
    first.remove(QStringLiteral("/r/nothing.dcm"));
    EXPECT_EQ(first.files(), both) << "a removal that changes nothing still sees the newer list";
    first.remove(QStringLiteral("/r/second.dcm"));
    EXPECT_EQ(RecentFileList().files(), QStringList{QStringLiteral("/r/first.dcm")});
}

TEST(RecentFileListTest, StoresRelativePathsAsAbsolute) {
    clearStoredList();
    RecentFileList list;
    list.add(QStringLiteral("report.dcm"));
    // A relative name is stored as the absolute path it has under the process's current folder.
    EXPECT_EQ(list.files().first(), QDir::current().absoluteFilePath(QStringLiteral("report.dcm")));
}

}  // namespace
}  // namespace tarvex::ui
