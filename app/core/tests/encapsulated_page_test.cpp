#include "appcore/encapsulated_page.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "appcore/app_session.h"
#include "dictdb/dcm_dict_fun.h"
#include "testsupport/scratch_dir.h"

namespace tarvex::app {
namespace {

namespace fs = std::filesystem;

fs::path fixture(const char* name) {
    return fs::path(DOCUMENTS_TEST_DATA) / name;
}

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The toolkit reads once a lookup is registered, as the session does at start-up.
class EncapsulatedPage : public ::testing::Test {
protected:
    void SetUp() override {
        loadDictionaryAndRegister(std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt");
    }
    void TearDown() override { tarvex::dictdb::CDCMDictFun::DestroyDictionary(); }
};

TEST_F(EncapsulatedPage, PdfIsShownAsItself) {
    tarvex::testing::ScratchDir scratch;
    const std::string target = (scratch.path() / "pdf.dcm").string();
    const auto page = prepareEncapsulatedPage(fixture("pdf.dcm").string(), target);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->ok) << page->message;
    EXPECT_EQ(page->pagePath, target + ".pdf");
    EXPECT_EQ(contentOf(page->pagePath), contentOf(fixture("embedded.pdf")));
}

TEST_F(EncapsulatedPage, CdaIsMadeReadable) {
    tarvex::testing::ScratchDir scratch;
    const std::string target = (scratch.path() / "cda.dcm").string();
    const auto page = prepareEncapsulatedPage(fixture("cda.dcm").string(), target);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->ok) << page->message;
    EXPECT_EQ(page->pagePath, target + ".html");
    const std::string html = contentOf(page->pagePath);
    EXPECT_NE(html.find("<h1>Discharge summary</h1>"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>Patient stable.</p>"), std::string::npos) << html;
    // The XML itself is there too, escaped.
    EXPECT_NE(html.find("&lt;ClinicalDocument"), std::string::npos);
}

TEST(CdaPage, BrokenCdaShowsItsTextEscaped) {
    const std::string bad = "<ClinicalDocument><title>x</title><script>alert('1')</script>";
    const std::string html = cdaPage({bad.begin(), bad.end()}, "T");
    EXPECT_NE(html.find("not well-formed"), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    // Text only ever stands in element content here: apostrophes stay as they are.
    EXPECT_NE(html.find("&lt;script&gt;alert('1')"), std::string::npos) << html;
}

TEST_F(EncapsulatedPage, APdfThatIsNotOneFailsWithTheReason) {
    tarvex::testing::ScratchDir scratch;
    const auto page = prepareEncapsulatedPage(fixture("not_pdf.dcm").string(),
                                              (scratch.path() / "x").string());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->ok);
    EXPECT_NE(page->message.find("holds no PDF"), std::string::npos) << page->message;
}

TEST_F(EncapsulatedPage, AReportIsNotEncapsulated) {
    tarvex::testing::ScratchDir scratch;
    EXPECT_FALSE(prepareEncapsulatedPage(fixture("report.dcm").string(),
                                         (scratch.path() / "x").string()));
}

}  // namespace
}  // namespace tarvex::app
