// An encapsulated PDF document shown in the window answers the report's own commands: Find
// finds its text, Export as PDF writes it byte for byte, Print hands it on as it is, and Print
// Preview shows its pages.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/find_bar.h"
#include "ui/main_frame.h"
#include "ui/print_preview_dialog.h"
#include "ui/report_paper.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

constexpr int kWaitMs = 60'000;

QString fixture(const char* name) {
    return QDir(QStringLiteral(DOCUMENTS_TEST_DATA)).filePath(QString::fromLatin1(name));
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ShownPdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame.show();
        ASSERT_EQ(testing::openAndWait(frame, fixture("pdf.dcm")), testing::Opened::Loaded);
        ASSERT_TRUE(frame.view()->url().toLocalFile().endsWith(QStringLiteral(".pdf")));
        embedded = readAll(fixture("embedded.pdf"));
        ASSERT_TRUE(embedded.startsWith("%PDF-"));
    }
    CMainFrame frame;
    QByteArray embedded;
};

// The engine's PDF viewer has the text a little after the page has loaded: the first searches
// may find nothing yet.
TEST_F(ShownPdfTest, FindCountsTheMatchesInThePdfText) {
    frame.action(kCmdFind)->trigger();
    QSignalSpy searched(frame.findBar(), &FindBar::searched);
    auto* text = frame.findBar()->findChild<QLineEdit*>(QStringLiteral("findText"));
    // A new search each time (the case alternates; the search ignores it).
    for (int tries = 0; tries < 120; ++tries) {
        text->setText(tries % 2 == 0 ? QStringLiteral("dose sheet") : QStringLiteral("Dose Sheet"));
        ASSERT_TRUE(searched.wait(kWaitMs));
        if (searched.last().first().toInt() > 0) {
            break;
        }
        QTest::qWait(250);
    }
    EXPECT_EQ(searched.last().first().toInt(), 1);
    text->setText(QStringLiteral("not in the document"));
    ASSERT_TRUE(searched.wait(kWaitMs));
    EXPECT_EQ(searched.last().first().toInt(), 0);
}

TEST_F(ShownPdfTest, ExportAndPrintToFileWriteTheEmbeddedPdfAsItIs) {
    EXPECT_TRUE(frame.action(kCmdExportPdf)->isEnabled());
    EXPECT_TRUE(frame.action(kCmdPrint)->isEnabled());
    const QString exported = testing::scratchDir() + QStringLiteral("/shown-export.pdf");
    QSignalSpy saved(frame.paper(), &ReportPaper::pdfSaved);
    ASSERT_TRUE(frame.paper()->exportPdf(exported));
    ASSERT_TRUE(saved.wait(kWaitMs));
    EXPECT_TRUE(saved.last().at(1).toBool()) << saved.last().at(2).toString().toStdString();
    EXPECT_EQ(readAll(exported), embedded);

    // The finished job goes from the event loop; only then may the next one start.
    for (int tries = 0; tries < 100 && frame.paper()->jobRunning(); ++tries) {
        QTest::qWait(20);
    }
    PrintTarget target;
    target.outputFile = testing::scratchDir() + QStringLiteral("/shown-print.pdf");
    QSignalSpy printed(frame.paper(), &ReportPaper::printed);
    ASSERT_TRUE(frame.paper()->print(target, frame.paper()->paperLayout()));
    ASSERT_TRUE(printed.wait(kWaitMs));
    EXPECT_TRUE(printed.last().at(0).toBool()) << printed.last().at(1).toString().toStdString();
    EXPECT_EQ(readAll(target.outputFile), embedded);
}

TEST_F(ShownPdfTest, PrintPreviewShowsThePdfsPages) {
    PrintPreviewDialog preview(frame.paper(), &frame);
    QSignalSpy done(&preview, &PrintPreviewDialog::thumbnailsDone);
    QSignalSpy failed(&preview, &PrintPreviewDialog::failed);
    ASSERT_TRUE(preview.start());
    ASSERT_TRUE(done.wait(kWaitMs) || !failed.isEmpty());
    ASSERT_TRUE(failed.isEmpty()) << failed.first().first().toString().toStdString();
    EXPECT_EQ(preview.pageCount(), 1);
    EXPECT_EQ(preview.thumbnailCount(), 1);
    EXPECT_EQ(preview.pdf().pdf, embedded);
}

}  // namespace
}  // namespace tarvex::ui
