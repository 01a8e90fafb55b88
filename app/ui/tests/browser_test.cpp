// The document browser in the window: a folder (or a DICOMDIR) is scanned in the background,
// its documents are listed, sorted and filtered, and walking the list with the arrow keys shows
// each document in the view.
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "ui/document_browser.h"
#include "ui/main_frame.h"
#include "ui/report_loader.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

constexpr int kWaitMs = 60'000;

QString documentsFixture(const char* name) {
    return QDir(QStringLiteral(DOCUMENTS_TEST_DATA)).filePath(QString::fromLatin1(name));
}

// scratch/browse-N/: the report, its changed version, the PDF, a PDF that is not one, a file
// that is DICOM in name only, and a text file.
QString makeFolder() {
    static int count = 0;
    const QString folder = testing::scratchDir() + QStringLiteral("/browse-%1").arg(++count);
    EXPECT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"report.dcm", "report_changed.dcm", "pdf.dcm", "not_pdf.dcm"}) {
        EXPECT_TRUE(QFile::copy(documentsFixture(name), folder + QLatin1Char('/') + QLatin1String(name)));
    }
    QFile garbage(folder + QStringLiteral("/garbage.dcm"));
    EXPECT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(128, '\0') + QByteArray("DICM\x02\x00\x10\x00UI\xff\xff", 12));
    garbage.close();
    QFile notes(folder + QStringLiteral("/notes.txt"));
    EXPECT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a document\n");
    return folder;
}

// Opens path in the frame and waits for the scan to end; its summary text.
QString browseAndWait(CMainFrame& frame, const QString& path) {
    QSignalSpy finished(frame.browser(), &DocumentBrowser::scanFinished);
    frame.openDocument(path);
    if (finished.isEmpty() && !finished.wait(kWaitMs)) {
        return {};
    }
    return finished.first().first().toString();
}

TEST(Browser, ListsSortsFiltersAndWalksAFolder) {
    if (!testing::stylesheetPresent()) {
        GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
    }
    const QString folder = makeFolder();
    CMainFrame frame;
    frame.show();
    static_cast<void>(testing::takeMessages());
    const QString summary = browseAndWait(frame, folder);
    EXPECT_EQ(summary, QStringLiteral("3 documents in %1, 2 that cannot be read").arg(folder));
    EXPECT_TRUE(frame.browserDock()->isVisible());
    DocumentBrowser* browser = frame.browser();
    EXPECT_EQ(browser->visibleRows(), 5);
    // The folder is remembered like a file.
    EXPECT_EQ(frame.recentFiles().files().value(0), folder);

    // Narrowed by the filter box, on any column: the title of the PDF.
    browser->filterBox()->setText(QStringLiteral("dose sheet"));
    EXPECT_EQ(browser->visibleRows(), 1);
    browser->filterBox()->clear();
    EXPECT_EQ(browser->visibleRows(), 5);

    // Sorted by file name, the list reads garbage, not_pdf, pdf, report, report_changed.
    QTreeView* table = browser->table();
    table->sortByColumn(8, Qt::AscendingOrder);
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, 0));
    // Down to the first report (two rows below the PDF that is not one): each is opened.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(table, Qt::Key_Down);
    }
    const QString report = folder + QStringLiteral("/report.dcm");
    EXPECT_EQ(table->currentIndex().siblingAtColumn(8).data().toString(), report);
    QSignalSpy loaded(frame.loader(), &ReportLoader::loaded);
    for (int tries = 0; QString::fromStdString(frame.document().pathName()) != report && tries < 60;
         ++tries) {
        ASSERT_TRUE(loaded.wait(kWaitMs));
    }
    EXPECT_EQ(QString::fromStdString(frame.document().pathName()), report);
    EXPECT_TRUE(testing::pageText(frame.view()).contains(QStringLiteral("Imaging Report")));
    // The list keeps the keyboard, so the next Down walks on.
    EXPECT_TRUE(table->hasFocus());

    // Up twice: past the PDF that holds no PDF (its open fails with the reason) to the PDF,
    // which the view shows as itself.
    static_cast<void>(testing::takeMessages());
    QTest::keyClick(table, Qt::Key_Up);
    QTest::keyClick(table, Qt::Key_Up);
    const QString pdf = folder + QStringLiteral("/not_pdf.dcm");
    EXPECT_EQ(table->currentIndex().siblingAtColumn(8).data().toString(), pdf);
    for (int tries = 0; testing::takeMessages().empty() && tries < 200; ++tries) {
        QTest::qWait(50);
    }
    QTest::keyClick(table, Qt::Key_Down);
    const QString good = folder + QStringLiteral("/pdf.dcm");
    for (int tries = 0; QString::fromStdString(frame.document().pathName()) != good && tries < 60;
         ++tries) {
        ASSERT_TRUE(loaded.wait(kWaitMs));
    }
    EXPECT_EQ(QString::fromStdString(frame.document().pathName()), good);
    EXPECT_TRUE(frame.view()->url().toLocalFile().endsWith(QStringLiteral("pdf.dcm.pdf")))
        << frame.view()->url().toString().toStdString();
}

// --pdf OUT DOC writes an encapsulated PDF as it is, byte for byte, without a window.
TEST(Browser, PdfOptionWritesTheEmbeddedPdf) {
    const QString out = testing::scratchDir() + QStringLiteral("/embedded-out.pdf");
    QProcess tarvex;
    tarvex.start(QStringLiteral(TARVEX_GUI_PROGRAM),
                 {QStringLiteral("--ini"), testing::iniPath(), QStringLiteral("--pdf"), out,
                  documentsFixture("pdf.dcm")});
    ASSERT_TRUE(tarvex.waitForFinished(kWaitMs));
    EXPECT_EQ(tarvex.exitCode(), 0) << tarvex.readAllStandardError().toStdString();
    QFile written(out);
    QFile expected(documentsFixture("embedded.pdf"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), expected.readAll());

    // A PDF document that holds no PDF writes nothing and says why.
    const QString none = testing::scratchDir() + QStringLiteral("/none.pdf");
    tarvex.start(QStringLiteral(TARVEX_GUI_PROGRAM),
                 {QStringLiteral("--ini"), testing::iniPath(), QStringLiteral("--pdf"), none,
                  documentsFixture("not_pdf.dcm")});
    ASSERT_TRUE(tarvex.waitForFinished(kWaitMs));
    EXPECT_EQ(tarvex.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(tarvex.readAllStandardError()).contains(QStringLiteral("holds no PDF")));
    EXPECT_FALSE(QFile::exists(none));
}

TEST(Browser, AFolderThatIsGoneSaysWhy) {
    CMainFrame frame;
    frame.show();
    static_cast<void>(testing::takeMessages());
    const QString gone = testing::scratchDir() + QStringLiteral("/no-such-folder");
    QSignalSpy finished(frame.browser(), &DocumentBrowser::scanFinished);
    frame.openFolder(gone);
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_FALSE(finished.first().at(1).toBool());
    const std::vector<std::string> messages = testing::takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("cannot be browsed: it does not exist"), std::string::npos);
}

}  // namespace
}  // namespace tarvex::ui
