// What the window keeps between sessions and shows about the open report: layout, chooser
// folders, the status bar's path and zoom, and Edit commands that are enabled only where
// they act.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include "ui/find_bar.h"
#include "ui/main_frame.h"
#include "ui/tarvex_view.h"
#include "ui/window_memory.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

void forgetWindowLayout() {
    QSettings stored(QStringLiteral("Local AppWizard-Generated Applications"),
                     QStringLiteral("Tarvex"));
    stored.remove(QStringLiteral("Window"));
    stored.remove(QStringLiteral("Folders"));
}

TEST(WindowStateTest, SizeAndBarsComeBackInTheNextWindow) {
    forgetWindowLayout();
    {
        CMainFrame first;
        first.resize(640, 480);
        first.show();
        first.action(kCmdToggleToolBar)->setChecked(false);
        first.action(kCmdToggleStatusBar)->setChecked(false);
        first.close();
    }
    CMainFrame next;
    EXPECT_EQ(next.size(), QSize(640, 480));
    auto* bar = next.findChild<QToolBar*>(QStringLiteral("standardToolBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(next.action(kCmdToggleToolBar)->isChecked());
    EXPECT_TRUE(next.statusBar()->isHidden());
    EXPECT_FALSE(next.action(kCmdToggleStatusBar)->isChecked());

    // A batch window (--pdf, --print) neither takes nor leaves a layout.
    CMainFrame batch(CMainFrame::Mode::Batch);
    EXPECT_FALSE(batch.findChild<QToolBar*>(QStringLiteral("standardToolBar"))->isHidden());
    forgetWindowLayout();
}

// File > Open starts in the folder a file was last chosen from, in this window or another.
TEST(WindowStateTest, OpenStartsWhereTheLastFileWasChosen) {
    forgetWindowLayout();
    const QString folder = testing::scratchDir() + QStringLiteral("/chosen-before");
    ASSERT_TRUE(QDir().mkpath(folder));
    rememberFolder(Chooser::Open, folder + QStringLiteral("/report.dcm"));
    EXPECT_EQ(lastFolder(Chooser::Open), folder);
    EXPECT_EQ(lastFolder(Chooser::Export), QString());

    CMainFrame frame;
    QString shownFolder;
    QTimer::singleShot(0, &frame, [&] {
        if (auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shownFolder = picker->directory().absolutePath();
            picker->reject();
        }
    });
    frame.onFileOpen();
    EXPECT_EQ(shownFolder, folder);
    forgetWindowLayout();
}

class ShownWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::stylesheetPresent()) {
            GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
        }
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        ASSERT_EQ(testing::openAndWait(frame, sample), testing::Opened::Loaded);
    }
    const QString sample = testing::sourcePath(QStringLiteral("data/samples/sample-sr.dcm"));
    CMainFrame frame;
};

TEST_F(ShownWindowTest, StatusBarShowsThePathAndTheZoom) {
    auto* path = frame.findChild<QLabel*>(QStringLiteral("pathIndicator"));
    auto* zoom = frame.findChild<QLabel*>(QStringLiteral("zoomIndicator"));
    ASSERT_NE(path, nullptr);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(path->toolTip(), QDir::toNativeSeparators(sample));
    EXPECT_FALSE(path->text().isEmpty());
    EXPECT_EQ(zoom->text(), QStringLiteral("100%"));
    frame.action(kCmdZoomIn)->trigger();
    EXPECT_EQ(zoom->text(), QStringLiteral("125%"));
    frame.action(kCmdZoomReset)->trigger();
    EXPECT_EQ(zoom->text(), QStringLiteral("100%"));

    frame.closeDocument();
    EXPECT_TRUE(path->text().isEmpty());
}

// Undo, Cut and Paste act on the find box only; in the report they stay disabled.
TEST_F(ShownWindowTest, EditCommandsAreEnabledWhereTheyAct) {
    QAction* undo = frame.action(kCmdUndo);
    QAction* cut = frame.action(kCmdCut);
    QAction* paste = frame.action(kCmdPaste);
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::qWait(50);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(cut->isEnabled());
    EXPECT_FALSE(paste->isEnabled());

    frame.findBar()->activate();
    auto* text = frame.findBar()->findChild<QLineEdit*>(QStringLiteral("findText"));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->hasFocus());
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_FALSE(cut->isEnabled()) << "nothing selected yet";
    QTest::keyClicks(text, QStringLiteral("Lung"));
    EXPECT_TRUE(undo->isEnabled());
    text->selectAll();
    ASSERT_TRUE(cut->isEnabled());

    cut->trigger();
    EXPECT_EQ(text->text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Lung"));
    paste->trigger();
    EXPECT_EQ(text->text(), QStringLiteral("Lung"));
    undo->trigger();
    EXPECT_EQ(text->text(), QString());

    frame.findBar()->close();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(cut->isEnabled());
    EXPECT_FALSE(paste->isEnabled());
}

}  // namespace
}  // namespace tarvex::ui
