// Paper output of a shown report through the window's print path: export, print to a file and
// the preview all make one vector PDF with selectable text, the running header and page numbers;
// one job runs at a time, and a cancelled preview leaves nothing running.
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include "testsupport/pdf_text.h"
#include "ui/main_frame.h"
#include "ui/paper_job.h"
#include "ui/print_preview_dialog.h"
#include "ui/report_paper.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

namespace pdftext = ::tarvex::testing;

constexpr int kWaitMs = 60'000;

class PaperTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::stylesheetPresent()) {
            GTEST_SKIP() << "data/SRParser.xsl is not in the tree yet";
        }
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        }
        frame.show();
        const QString sample = testing::sourcePath(QStringLiteral("data/samples/sample-sr.dcm"));
        ASSERT_EQ(testing::openAndWait(frame, sample), testing::Opened::Loaded);
    }

    // Waits for the job that is running to go (it is deleted once the browser is done).
    void waitUntilIdle() {
        for (int i = 0; i < 600 && frame.paper()->jobRunning(); ++i) {
            QTest::qWait(50);
        }
        ASSERT_FALSE(frame.paper()->jobRunning());
    }

    CMainFrame frame;
};

void expectPaperPages(const pdftext::PdfText& text) {
    ASSERT_TRUE(text.ok);
    ASSERT_FALSE(text.pages.empty());
    const auto total = text.pages.size();
    for (std::size_t i = 0; i < total; ++i) {
        EXPECT_TRUE(text.pageText[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(total)))
            << "page " << i + 1;
    }
    EXPECT_TRUE(text.pageText[0].contains(QStringLiteral("Imaging Measurement Report")));
}

TEST_F(PaperTest, ExportAndPrintToFileMakeTheSameSelectableVectorPdfOneJobAtATime) {
    ReportPaper* paper = frame.paper();
    const QString exported = testing::scratchDir() + QStringLiteral("/exported.pdf");
    QSignalSpy saved(paper, &ReportPaper::pdfSaved);
    ASSERT_TRUE(paper->exportPdf(exported));
    // A second job while the first runs is refused, print or export.
    PrintTarget toFile;
    toFile.outputFile = testing::scratchDir() + QStringLiteral("/printed.pdf");
    EXPECT_FALSE(paper->print(toFile, paper->paperLayout()));
    EXPECT_FALSE(paper->exportPdf(exported));
    ASSERT_TRUE(saved.wait(kWaitMs));
    EXPECT_TRUE(saved.first().at(1).toBool()) << saved.first().at(2).toString().toStdString();
    waitUntilIdle();

    QSignalSpy printed(paper, &ReportPaper::printed);
    ASSERT_TRUE(paper->print(toFile, paper->paperLayout()));
    ASSERT_TRUE(printed.wait(kWaitMs));
    EXPECT_TRUE(printed.first().at(0).toBool()) << printed.first().at(1).toString().toStdString();
    waitUntilIdle();

    const pdftext::PdfText exportText = pdftext::readPdfText(exported);
    const pdftext::PdfText printText = pdftext::readPdfText(toFile.outputFile);
    expectPaperPages(exportText);
    expectPaperPages(printText);
    EXPECT_EQ(printText.pageText, exportText.pageText);
    // A vector PDF, not page images: the printed file is of the exported one's size.
    const qint64 exportSize = QFileInfo(exported).size();
    EXPECT_GT(exportSize, 1000);
    EXPECT_LE(QFileInfo(toFile.outputFile).size(), 3 * exportSize);
}

TEST_F(PaperTest, PreviewShowsAThumbnailForEveryPage) {
    PrintPreviewDialog preview(frame.paper());
    QSignalSpy done(&preview, &PrintPreviewDialog::thumbnailsDone);
    ASSERT_TRUE(preview.start());
    ASSERT_TRUE(done.wait(kWaitMs));
    EXPECT_GT(preview.pageCount(), 0);
    EXPECT_EQ(preview.thumbnailCount(), preview.pageCount());
    waitUntilIdle();
}

TEST_F(PaperTest, CancelledPreviewFailsAsCancelledAndFreesThePrintPath) {
    {
        PrintPreviewDialog preview(frame.paper());
        QSignalSpy failed(&preview, &PrintPreviewDialog::failed);
        ASSERT_TRUE(preview.start());
        preview.cancel();
        ASSERT_TRUE(failed.wait(kWaitMs));
        EXPECT_EQ(preview.thumbnailCount(), 0);
    }
    waitUntilIdle();
    // The next job runs as usual.
    QSignalSpy saved(frame.paper(), &ReportPaper::pdfSaved);
    ASSERT_TRUE(frame.paper()->exportPdf(testing::scratchDir() + QStringLiteral("/after.pdf")));
    ASSERT_TRUE(saved.wait(kWaitMs));
    EXPECT_TRUE(saved.first().at(1).toBool());
    waitUntilIdle();
}

}  // namespace
}  // namespace tarvex::ui
