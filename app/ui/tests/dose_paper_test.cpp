// Every dose report of the shared corpus exported through the print path: the PDF holds every
// value dsrdump lists (concept names, texts, code meanings, numbers), no word is set below 8 pt,
// and every page carries the patient ID and "Page N of M".
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "testsupport/dsrdump_oracle.h"
#include "testsupport/pdf_text.h"
#include "testsupport/shared_dir.h"
#include "ui/main_frame.h"
#include "ui/report_paper.h"
#include "ui/tarvex_view.h"
#include "ui_test_env.h"

namespace tarvex::ui {
namespace {

namespace fs = std::filesystem;
namespace oracle = ::tarvex::testing;

// Exporting a long dose report through the print path can take minutes; this bounds the wait for
// pdfSaved.
constexpr int kPaperWaitMs = 170'000;
// Corpus root below the shared folder; the manifest and every report path it lists are relative to
// it.
const fs::path kCorpus = tarvex::testing::sharedDir() / "corpus";

// The dose reports the corpus manifest lists (radiation dose SR classes).
std::vector<std::string> doseReports() {
    std::vector<std::string> files;
    std::ifstream manifest(kCorpus / "MANIFEST.tsv");
    std::string line;
    // Each manifest line starts with a path, then a tab. Only rows whose path starts with sr/ and
    // that mention RadiationDoseSRStorage anywhere are kept. If the manifest cannot be opened the
    // list is empty and no instances are made.
    while (std::getline(manifest, line)) {
        const auto tab = line.find('\t');
        if (line.rfind("sr/", 0) == 0 && line.find("RadiationDoseSRStorage") != std::string::npos) {
            // substr(0, npos) keeps the whole line when it has no tab.
            files.push_back(line.substr(0, tab));
        }
    }
#if defined(TARVEX_SANITIZED_BUILD)
    // The sanitizer build checks the print path's memory on every sixth report (each modality
    // is there); the release build checks the content of all of them.
    std::vector<std::string> some;
    // Indices 0, 6, 12 and so on are kept, so a list of 13 reports yields three.
    for (std::size_t i = 0; i < files.size(); i += 6) {
        some.push_back(files[i]);
    }
    return some;
#else
    return files;
#endif
}

class DosePaper : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        TARVEX_REQUIRE_SHARED(corpus, "corpus");
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        }
    }
};

TEST_P(DosePaper, PdfHoldsEveryValueInReadableTypeWithHeaderAndPageNumbers) {
    const fs::path dicom = kCorpus / GetParam();
    ASSERT_TRUE(fs::is_regular_file(dicom)) << "the manifest lists a missing file " << dicom;
    const oracle::DsrdumpListing listing = oracle::listWithDsrdump(dicom);
    if (listing.missing()) {
        GTEST_SKIP() << "dsrdump does not read " << GetParam();
    }

    CMainFrame frame;
    frame.show();
    ASSERT_EQ(testing::openAndWait(frame, QString::fromStdString(dicom.string())),
              testing::Opened::Loaded);
    const QString patientId = testing::runScript(
        frame.view(), QStringLiteral("document.querySelector('meta[name=\"tarvex-patient-id\"]')"
                                     ".getAttribute('content')"));
    const QString pdf = testing::scratchDir() + QStringLiteral("/dose.pdf");
    // The spy is attached before exportPdf is called, so an emission during the call is still
    // recorded.
    QSignalSpy saved(frame.paper(), &ReportPaper::pdfSaved);
    ASSERT_TRUE(frame.paper()->exportPdf(pdf));
    ASSERT_TRUE(saved.wait(kPaperWaitMs));
    // Argument 1 of pdfSaved is read as the success flag; argument 2 is the text shown when it is
    // false.
    ASSERT_TRUE(saved.first().at(1).toBool()) << saved.first().at(2).toString().toStdString();

    const oracle::PdfText words = oracle::readPdfText(pdf);
    ASSERT_TRUE(words.ok);
    const auto pages = words.pages.size();
    for (std::size_t i = 0; i < pages; ++i) {
        const QString& page = words.pageText[i];
        // Page i must carry its one-based number and the total, e.g. the second of three pages
        // must contain "Page 2 of 3".
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages)))
            << "page " << i + 1;
        // When the page gave no patient ID, the per-page ID check is skipped, because an empty
        // string would match every page.
        if (!patientId.isEmpty()) {
            EXPECT_TRUE(page.contains(patientId)) << "page " << i + 1 << " lacks the patient ID";
        }
    }
    // 1000 starts above any word height, so the first word replaces it; with no words at all it
    // stays 1000 and the size check passes.
    double smallest = 1000;
    QString smallestWord;
    for (const oracle::PdfWord& word : words.words) {
        if (word.height < smallest) {
            smallest = word.height;
            smallestWord = word.text;
        }
    }
    EXPECT_GE(smallest, 8.0) << "\"" << smallestWord.toStdString() << "\" is " << smallest
                             << " pt high";

    // Long values wrap wherever the line ends: compare without any white space.
    const auto squeezed = [](QString t) {
        // \s removes spaces, tabs and newlines, so a value wrapped across lines in the PDF still
        // matches its one-line form from the dump.
        return t.remove(QRegularExpression(QStringLiteral("\\s")));
    };
    const QString text = squeezed(oracle::readPdfRawText(pdf));
    std::vector<std::string> missing;
    std::size_t checked = 0;
    // Both the concept name and the value of each dsrdump item are looked for; escaped line breaks
    // are turned back into real ones first and then stripped with the other white space.
    for (const oracle::OracleItem& item : oracle::parseDump(listing.dump)) {
        for (const std::string* value : {&item.conceptName, &item.value}) {
            const QString wanted =
                squeezed(QString::fromStdString(oracle::unescapeLineBreaks(*value)));
            // Empty values are skipped, and when the listing is marked ASCII-only, so are values
            // with non-ASCII characters; neither counts toward checked.
            if (wanted.isEmpty() || (listing.asciiOnly && !oracle::isAscii(*value))) {
                continue;
            }
            ++checked;
            if (!text.contains(wanted)) {
                missing.push_back(item.valueType + " " + *value);
            }
        }
    }
    // Keeps the test from passing with nothing compared when the dump parses to no items.
    EXPECT_GT(checked, 0U);
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << checked
                                 << " values missing, first: " << missing.front();
}

// doseReports runs when gtest registers the instances, before any SetUp, so the manifest is read
// even when SetUp later skips for a missing shared folder.
INSTANTIATE_TEST_SUITE_P(SharedCorpus, DosePaper, ::testing::ValuesIn(doseReports()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             // Instance names come from the file stem with each non-alphanumeric
                             // character replaced by '_', as gtest names allow only letters,
                             // digits and underscores; e.g. CT-RDSR-Siemens-Multi-1 becomes
                             // CT_RDSR_Siemens_Multi_1.
                             std::string name = fs::path(param.param).stem().string();
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
}  // namespace tarvex::ui
