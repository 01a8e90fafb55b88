/*
 * Checks that the About dialog lists the program's and libraries' versions and the paths of its
 * settings, dictionary, stylesheet and event log in a read-only box, and that its Copy button puts
 * exactly that text on the clipboard.
 */
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "appcore/app_session.h"
#include "eventlog/event_log.h"
#include "ui/about_dlg.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

// The box names the versions a support request needs and where every file of the viewer
// is; Copy takes all of it.
TEST(AboutTest, ShowsVersionsAndPathsAndCopiesThem) {
    CAboutDlg dialog;
    auto* details = dialog.findChild<QPlainTextEdit*>(QStringLiteral("aboutDetails"));
    ASSERT_NE(details, nullptr);
    const QString text = details->toPlainText();
    // The same settings the dialog reads, so the expected paths match what it shows.
    const app::ReportSettings settings = app::readSettings();
    for (const QString& expected :
         {QStringLiteral("Tarvex Version 1.0"), QStringLiteral("Built "),
          QStringLiteral("Qt ") + QString::fromLatin1(qVersion()), QStringLiteral("libxml2 2."),
          QStringLiteral("libxslt 1."), QStringLiteral("mdbtools 1."),
          QStringLiteral("Settings: ") + testing::iniPath(),
          QStringLiteral("Dictionary: ") + QString::fromStdString(settings.dictionaryPath),
          QStringLiteral("Stylesheet: ") + QString::fromStdString(settings.stylesheetPath),
          QStringLiteral("Event log: ") +
              QString::fromStdString(eventlog::GetEventLog().LogFile())}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
    }
    EXPECT_TRUE(details->isReadOnly());

    // Cleared first, so the wait below can tell when the copy has arrived.
    QApplication::clipboard()->clear();
    dialog.findChild<QPushButton*>(QStringLiteral("copyDetails"))->click();
    // Polls for up to two seconds (100 waits of 20 ms), since the clipboard may change only after
    // events have been processed.
    for (int i = 0; i < 100 && QApplication::clipboard()->text().isEmpty(); ++i) {
        QTest::qWait(20);
    }
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}

}  // namespace
}  // namespace tarvex::ui
