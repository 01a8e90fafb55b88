// The outline beside the report: built from the file, kept in step with the page (an entry
// chosen scrolls to and marks its item; find matches are marked in the outline), sections
// fold and unfold, and F6 moves the keyboard between outline and page.
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "ui/find_bar.h"
#include "ui/main_frame.h"
#include "ui/outline_dock.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

constexpr int kWaitMs = 60'000;

QString fixture(const char* name) {
    return QDir(QStringLiteral(DOCUMENTS_TEST_DATA)).filePath(QString::fromLatin1(name));
}

// Polls script until it gives want (the page acts on runJavaScript calls in order, but a
// little after they are made).
bool pageSays(CTarvexView* view, const QString& script, const QString& want) {
    for (int i = 0; i < 100; ++i) {
        if (testing::runScript(view, script) == want) {
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

TEST(Outline, FollowsThePageAndMarksFindMatches) {
    if (!testing::stylesheetPresent()) {
        GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
    }
    CMainFrame frame;
    frame.show();
    OutlineDock* outline = frame.outline();
    QSignalSpy ready(outline, &OutlineDock::outlineReady);
    ASSERT_EQ(testing::openAndWait(frame, fixture("report.dcm")), testing::Opened::Loaded);
    if (ready.isEmpty()) {
        ASSERT_TRUE(ready.wait(kWaitMs));
    }
    EXPECT_EQ(ready.last().first().toInt(), 7);
    EXPECT_TRUE(frame.outlineDock()->isVisible());
    QTreeWidgetItem* length = outline->entry(QStringLiteral("1.1.1"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->text(0), QStringLiteral("Length 12.3 mm"));
    EXPECT_TRUE(length->parent()->isExpanded());

    // Choosing an entry marks its item on the page.
    outline->tree()->setCurrentItem(length);
    EXPECT_TRUE(pageSays(frame.view(), QStringLiteral("document.querySelector('.tarvex-marked').id"),
                         QStringLiteral("item-1.1.1")));

    // Folding a section hides its items; unfolding shows them again.
    outline->foldSection(QStringLiteral("1.1"), true);
    EXPECT_TRUE(pageSays(frame.view(),
                         QStringLiteral("String(document.getElementById('item-1.1.1').offsetParent === null)"),
                         QStringLiteral("true")));
    outline->unfoldAll();
    EXPECT_TRUE(pageSays(frame.view(),
                         QStringLiteral("String(document.getElementById('item-1.1.1').offsetParent === null)"),
                         QStringLiteral("false")));

    // What the find bar finds is marked in the outline: only the item that holds it.
    outline->markMatches(QStringLiteral("lung"));
    for (int i = 0; i < 100 && outline->markedPaths().isEmpty(); ++i) {
        QTest::qWait(50);
    }
    EXPECT_EQ(outline->markedPaths(), QStringList{QStringLiteral("1.1.3")});

    // F6 moves the keyboard to the outline and back to the page.
    frame.activateWindow();
    frame.view()->setFocus();
    frame.switchPane();
    EXPECT_TRUE(outline->tree()->hasFocus());
    frame.switchPane();
    EXPECT_FALSE(outline->isAncestorOf(QApplication::focusWidget()));
}

TEST(Outline, NoOutlineForAPageThatIsNotAReport) {
    CMainFrame frame;
    frame.show();
    QSignalSpy ready(frame.outline(), &OutlineDock::outlineReady);
    frame.outline()->showDocument(fixture("make_fixtures.py"));
    ASSERT_TRUE(ready.wait(kWaitMs));
    EXPECT_EQ(ready.last().first().toInt(), 0);
    EXPECT_EQ(frame.outline()->tree()->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace tarvex::ui
