// The window driven from the keyboard alone: after a report loads, and after the find bar
// closes, the keys go to the report and scroll it; the shortcuts reach their commands.
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/find_bar.h"
#include "ui/main_frame.h"
#include "ui/report_loader.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

constexpr int kWaitMs = 30'000;

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::stylesheetPresent()) {
            GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
        }
        frame.resize(700, 400);  // short enough that the report scrolls
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        ASSERT_EQ(testing::openAndWait(
                      frame, testing::sourcePath(QStringLiteral("data/samples/sample-sr.dcm"))),
                  testing::Opened::Loaded);
    }

    // Where the page is scrolled to, in CSS pixels.
    int scrollTop() {
        return testing::runScript(frame.view(), QStringLiteral("String(window.scrollY)")).toInt();
    }
    // Waits (bounded) until the page's scroll position satisfies done.
    template <typename Done>
    bool scrollSettles(Done done) {
        for (int waited = 0; waited < kWaitMs; waited += 50) {
            if (done(scrollTop())) {
                return true;
            }
            QTest::qWait(50);
        }
        return false;
    }
    // Waits until the page has stopped moving: the browser scrolls to a match a little after
    // the search itself has answered.
    void waitUntilScrollRests() {
        int last = scrollTop();
        for (int waited = 0; waited < kWaitMs; waited += 200) {
            QTest::qWait(200);
            const int now = scrollTop();
            if (now == last) {
                return;
            }
            last = now;
        }
    }
    // Sends a key to whatever has the keyboard in the window, as a user's key press arrives.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = frame.focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }
    // True when the keyboard is in the report (the view or the browser's widget inside it).
    bool keyboardInReport() const {
        const QWidget* focus = frame.focusWidget();
        return focus != nullptr &&
               (focus == frame.view() || frame.view()->isAncestorOf(focus) ||
                focus == frame.view()->focusProxy());
    }

    CMainFrame frame;
};

TEST_F(KeyboardTest, KeysScrollTheReportRightAfterItLoads) {
    // Wherever the keyboard was (here: the find box), a freshly loaded report takes it.
    frame.findBar()->activate();
    ASSERT_FALSE(keyboardInReport());
    ASSERT_EQ(testing::openAndWait(
                  frame, testing::sourcePath(QStringLiteral("data/samples/sample-sr.dcm"))),
              testing::Opened::Loaded);
    EXPECT_TRUE(keyboardInReport());
    ASSERT_EQ(scrollTop(), 0);
    press(Qt::Key_PageDown);
    ASSERT_TRUE(scrollSettles([](int top) { return top > 0; })) << "PgDn did not scroll";
    const int afterPageDown = scrollTop();
    press(Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(scrollSettles([afterPageDown](int top) { return top > afterPageDown; }))
        << "Ctrl+End did not scroll";
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(scrollSettles([](int top) { return top == 0; })) << "Ctrl+Home did not scroll";
}

TEST_F(KeyboardTest, FindBarTakesTheKeysAndEscapeGivesThemBack) {
    press(Qt::Key_F, Qt::ControlModifier);
    auto* text = frame.findBar()->findChild<QLineEdit*>(QStringLiteral("findText"));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(frame.findBar()->isVisible());
    EXPECT_TRUE(text->hasFocus());

    QSignalSpy searched(frame.findBar(), &FindBar::searched);
    QTest::keyClicks(text, QStringLiteral("Imaging"));
    ASSERT_TRUE(searched.wait(kWaitMs));
    // F3 and Shift+F3 search again from anywhere in the window.
    searched.clear();
    press(Qt::Key_F3);
    ASSERT_TRUE(searched.wait(kWaitMs));
    searched.clear();
    press(Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_TRUE(searched.wait(kWaitMs));

    press(Qt::Key_Escape);
    EXPECT_FALSE(frame.findBar()->isVisible());
    EXPECT_TRUE(keyboardInReport());
    // The search may have left the page anywhere: go to the top, then page down.
    waitUntilScrollRests();
    press(Qt::Key_Home, Qt::ControlModifier);
    ASSERT_TRUE(scrollSettles([](int top) { return top == 0; }))
        << "after Escape the keys did not reach the report";
    const int before = scrollTop();
    press(Qt::Key_PageDown);
    EXPECT_TRUE(scrollSettles([before](int top) { return top > before; }))
        << "after Escape the keys did not reach the report";
}

TEST_F(KeyboardTest, ShortcutsReachTheirCommands) {
    // Ctrl+W closes the report, Ctrl+Q the window.
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Untitled - Tarvex"));
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(frame.isVisible());
}

}  // namespace
}  // namespace tarvex::ui
