// A page made from the element list in memory, whole or in parts on worker threads, is the
// page the converter's XML file gives through the same stylesheet, and the XML file written on
// the way is the converter's.
#include "pages/report_pages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bundled_dictionary.h"
#include "dcm/dcm_api.h"
#include "render/xslt_render.h"
#include "testsupport/scratch_dir.h"
#include "xmlconv/xml_converter.h"

namespace {

namespace fs = std::filesystem;
using tarvex::pages::makePage;
using tarvex::pages::PageOutcome;
using tarvex::pages::PageRequest;
using tarvex::render::RenderLimits;
using tarvex::render::StylesheetParams;
using tarvex::testing::slurp;

const StylesheetParams kBundledNames{{"element-names", "bundled"}};

struct Made {
    PageOutcome outcome;
    std::string html;
    std::size_t pieces = 0;
};

Made make(DCMHandle* list, const PageRequest& request) {
    Made made;
    made.outcome = makePage(list, request, [&](std::string_view piece) {
        made.html.append(piece);
        ++made.pieces;
    });
    return made;
}

RenderLimits generousLimits() {
    RenderLimits limits;
    limits.timeLimit = std::chrono::minutes(10);  // sanitizer builds on a busy machine
    return limits;
}

// Forces parts of one or three root content items wherever the stylesheet allows them.
PageRequest inSmallParts(PageRequest request) {
    request.partsFrom = 1;
    request.firstRunItems = 1;
    request.runItems = 3;
    request.workers = 2;
    return request;
}

class PageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tarvex::pages::testing::useBundledDictionary());
        request_.stylesheetPath = PAGES_STYLESHEET;
        request_.params = kBundledNames;
        request_.limits = generousLimits();
    }
    void TearDown() override {
        if (list_.object != nullptr) {
            EXPECT_EQ(DCM_DestroyElemList(&list_), 0);
        }
    }

    // false when the toolkit does not read the file.
    bool read(const fs::path& dicom) { return DCM_ReadFile(dicom.c_str(), &list_) == 0; }

    // The converter's file, and its page through the stylesheet as the viewer made it before.
    std::string referenceFile() {
        const std::string path = scratch_.file("reference.xml");
        std::array<char, DCMXMLCONV_MESSAGE_ROOM> messages{};
        EXPECT_EQ(
            DCMXMLConv_ListToFileSized(&list_, path.c_str(), messages.data(), messages.size(), 2),
            0)
            << messages.data();
        return path;
    }
    std::string referencePage(const std::string& xmlPath) {
        const auto page = tarvex::render::renderXmlFile(xmlPath, request_.stylesheetPath,
                                                        request_.limits, request_.params);
        EXPECT_TRUE(page.ok) << page.errors;
        return page.html;
    }

    tarvex::testing::ScratchDir scratch_;
    DCMHandle list_{DCM_KIND_NONE, nullptr};
    PageRequest request_;
};

struct Case {
    std::string name;
    fs::path file;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ReportPages : public PageFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(ReportPages, WholeAndInPartsGiveThePageAndFileOfTheConvertersXml) {
    if (!read(GetParam().file)) {
        GTEST_SKIP() << "the toolkit does not read " << GetParam().file;
    }
    const std::string referenceXml = referenceFile();
    const std::string expected = referencePage(referenceXml);
    ASSERT_GT(expected.size(), 1000U);

    PageRequest wholeRequest = request_;
    wholeRequest.partsFrom = std::numeric_limits<std::size_t>::max();
    const Made whole = make(&list_, wholeRequest);
    ASSERT_TRUE(whole.outcome.ok) << whole.outcome.message;
    EXPECT_FALSE(whole.outcome.inParts);
    EXPECT_TRUE(whole.html == expected) << "whole page differs";

    PageRequest parts = inSmallParts(request_);
    parts.xmlPath = scratch_.file("parts.xml");
    parts.laterRunsYield = true;  // as in the window: priority only, never the page
    const Made cut = make(&list_, parts);
    ASSERT_TRUE(cut.outcome.ok) << cut.outcome.message;
    EXPECT_TRUE(cut.html == expected) << "page in parts differs";
    EXPECT_TRUE(slurp(parts.xmlPath) == slurp(referenceXml)) << "XML file differs";
    if (cut.outcome.inParts) {
        EXPECT_GT(cut.pieces, 2U);
    }
}

std::vector<Case> cases() {
    const fs::path data(PAGES_TEST_DATA);
    std::vector<Case> out{{"ByReference", data / "by_reference.dcm"},
                          {"RunningRoot", data / "running_root.dcm"},
                          {"LateGroup", data / "late_group.dcm"},
                          {"DeepGroup", data / "deep_group.dcm"},
                          {"PaddedGroup", data / "padded_group.dcm"}};
    const fs::path corpus = fs::path(TARVEX_SHARED_DIR) / "corpus" / "sr";
    std::error_code ec;
    std::vector<Case> shared;
    for (const auto& e : fs::directory_iterator(corpus, ec)) {
        if (e.path().extension() == ".dcm") {
            std::string name;
            for (const char c : e.path().stem().string()) {
                name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
            }
            shared.push_back({name, e.path()});
        }
    }
    std::sort(shared.begin(), shared.end(),
              [](const Case& a, const Case& b) { return a.name < b.name; });
    out.insert(out.end(), shared.begin(), shared.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportPages, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return param.param.name;
                         });

// Which reports are cut: by-reference links inside runs are, running text at the root is not.
TEST_F(PageFixture, ReportsAreCutWhereTheStylesheetLeavesRoom) {
    const struct {
        const char* file;
        bool inParts;
    } table[] = {{"by_reference.dcm", true}, {"running_root.dcm", false}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.file);
        ASSERT_TRUE(read(fs::path(PAGES_TEST_DATA) / row.file));
        const Made made = make(&list_, inSmallParts(request_));
        ASSERT_TRUE(made.outcome.ok) << made.outcome.message;
        EXPECT_EQ(made.outcome.inParts, row.inParts);
        EXPECT_EQ(DCM_DestroyElemList(&list_), 0);
    }
}

// Told whether the report holds measurement groups, the frame lets the page flow before the
// last run is built: the items of a report without groups, the table above the items of one
// whose only group is in its last run. Unsure, it holds the table's section back as before.
TEST_F(PageFixture, PageFlowsBeforeTheLastRunWhenTheFrameKnowsItsTable) {
    const struct {
        const char* file;
        std::string_view shown;
        bool early;
    } table[] = {
        {"deep_group.dcm", R"(id="item-1.2")", true},
        {"late_group.dcm", "<h2>Measurements</h2>", true},
        {"padded_group.dcm", R"(id="item-1.2")", false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.file);
        ASSERT_TRUE(read(fs::path(PAGES_TEST_DATA) / row.file));
        PageRequest request = inSmallParts(request_);
        request.runItems = 1;
        request.workers = 1;
        int asked = 0;
        request.proceed = [&asked] {
            ++asked;
            return true;
        };
        std::string html;
        int askedWhenShown = -1;
        const PageOutcome outcome = makePage(&list_, request, [&](std::string_view piece) {
            html.append(piece);
            if (askedWhenShown < 0 && html.find(row.shown) != std::string::npos) {
                askedWhenShown = asked;
            }
        });
        ASSERT_TRUE(outcome.ok) << outcome.message;
        ASSERT_TRUE(outcome.inParts);
        EXPECT_EQ(asked, 7);  // a run for each root content item
        ASSERT_GE(askedWhenShown, 0);
        EXPECT_EQ(askedWhenShown < asked, row.early) << askedWhenShown;
        EXPECT_EQ(DCM_DestroyElemList(&list_), 0);
    }
}

// A stylesheet that knows nothing of parts gets the whole report, once.
TEST_F(PageFixture, StylesheetWithoutPartsGetsTheWholeReport) {
    ASSERT_TRUE(read(fs::path(PAGES_TEST_DATA) / "by_reference.dcm"));
    tarvex::testing::put(scratch_ / "plain.xsl", R"xsl(<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/>
<xsl:template match="/"><p><xsl:value-of select="count(//Item)"/> items</p></xsl:template>
</xsl:stylesheet>)xsl");
    request_.stylesheetPath = scratch_.file("plain.xsl");
    const Made made = make(&list_, inSmallParts(request_));
    ASSERT_TRUE(made.outcome.ok) << made.outcome.message;
    EXPECT_FALSE(made.outcome.inParts);
    EXPECT_EQ(made.pieces, 1U);
    EXPECT_NE(made.html.find("<p>28 items</p>"), std::string::npos) << made.html;
}

// A run whose transform fails fails the page with the stylesheet's message; the worker threads
// end and the list is whole again.
TEST_F(PageFixture, FailingRunFailsThePageWithItsMessage) {
    ASSERT_TRUE(read(fs::path(PAGES_TEST_DATA) / "by_reference.dcm"));
    std::string xsl = slurp(PAGES_STYLESHEET);
    const std::string hook = "<xsl:when test=\"$report-part = 'items'\">";
    const std::size_t at = xsl.find(hook);
    ASSERT_NE(at, std::string::npos);
    xsl.insert(at + hook.size(),
               "<xsl:if test=\"$first-item &gt; 2\">"
               "<xsl:message terminate=\"yes\">run refused</xsl:message></xsl:if>");
    tarvex::testing::put(scratch_ / "SRParser.xsl", xsl);
    request_.stylesheetPath = scratch_.file("SRParser.xsl");
    const Made made = make(&list_, inSmallParts(request_));
    EXPECT_FALSE(made.outcome.ok);
    EXPECT_FALSE(made.outcome.conversionFailed);
    EXPECT_NE(made.outcome.message.find("run refused"), std::string::npos) << made.outcome.message;
    request_.stylesheetPath = PAGES_STYLESHEET;
    EXPECT_TRUE(make(&list_, inSmallParts(request_)).outcome.ok);
}

// A report that does not fit the memory budget fails with a clear message, whole or in parts,
// and the list is whole again for the next try.
TEST_F(PageFixture, ReportBeyondTheMemoryBudgetFailsWithAMessage) {
    const fs::path file =
        fs::path(TARVEX_SHARED_DIR) / "corpus" / "sr" / "dcmqi__sr-example_sr.dcm";
    if (!fs::exists(file)) {
        GTEST_SKIP() << "no corpus at " << file;
    }
    ASSERT_TRUE(read(file));
    for (const bool parts : {false, true}) {
        SCOPED_TRACE(parts ? "in parts" : "whole");
        PageRequest request = parts ? inSmallParts(request_) : request_;
        request.limits.maxMemoryBytes = std::size_t{1} << 20;
        const Made made = make(&list_, request);
        EXPECT_FALSE(made.outcome.ok);
        EXPECT_NE(made.outcome.message.find("more than 1 MiB"), std::string::npos)
            << made.outcome.message;
    }
    EXPECT_TRUE(make(&list_, request_).outcome.ok);
}

// A file that ends early gives, whole and in parts, the page and XML file the converter's
// marked XML gives (the band that says so on top), and says what the reader found; a file that
// is no DICOM fails with the reader's message.
TEST_F(PageFixture, FileThatEndsEarlyGivesThePageOfWhatWasRead) {
    const std::string whole = slurp(fs::path(PAGES_TEST_DATA) / "by_reference.dcm");
    tarvex::testing::put(scratch_ / "cut.dcm", whole.substr(0, whole.size() - 5));
    const std::string cut = scratch_.file("cut.dcm");
    DCMReadError detail{};
    ASSERT_EQ(DCM_ReadFile(cut.c_str(), &list_), 1118);
    ASSERT_EQ(DCM_GetLastReadError(&detail), 0);
    const std::string referenceXml = scratch_.file("reference.xml");
    std::array<char, DCMXMLCONV_MESSAGE_ROOM> messages{};
    ASSERT_EQ(DCMXMLConv_ListToFileIncomplete(&list_, referenceXml.c_str(), messages.data(),
                                              messages.size(), 2, detail.text),
              0)
        << messages.data();
    const std::string expected = referencePage(referenceXml);
    ASSERT_NE(expected.find(tarvex::render::kIncompleteBandText), std::string::npos);

    for (const bool parts : {false, true}) {
        SCOPED_TRACE(parts ? "in parts" : "whole");
        PageRequest request = parts ? inSmallParts(request_) : request_;
        request.xmlPath = scratch_.file(parts ? "parts.xml" : "whole.xml");
        std::string html;
        const PageOutcome made = tarvex::pages::makePageOfFile(
            cut, request, [&](std::string_view piece) { html.append(piece); });
        ASSERT_TRUE(made.ok) << made.message;
        EXPECT_TRUE(made.incomplete);
        EXPECT_EQ(made.inParts, parts);
        EXPECT_EQ(made.message, std::string("Read Dicom SR File error - DICOM file incomplete: ") +
                                    detail.text);
        EXPECT_TRUE(html == expected) << "page differs";
        EXPECT_TRUE(slurp(request.xmlPath) == slurp(referenceXml)) << "XML file differs";
    }

    tarvex::testing::put(scratch_ / "text.dcm", "not a DICOM file");
    const PageOutcome refused = tarvex::pages::makePageOfFile(
        scratch_.file("text.dcm"), request_, [](std::string_view) { ADD_FAILURE(); });
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.conversionFailed);
    EXPECT_EQ(refused.message.rfind("Read Dicom SR File error - ", 0), 0U) << refused.message;
}

// An XML file that cannot be written fails the page with the viewer's message.
TEST_F(PageFixture, UnwritableXmlFileFailsThePage) {
    ASSERT_TRUE(read(fs::path(PAGES_TEST_DATA) / "by_reference.dcm"));
    for (const bool parts : {false, true}) {
        PageRequest request = parts ? inSmallParts(request_) : request_;
        request.xmlPath = scratch_.file("missing-folder/report.xml");
        const Made made = make(&list_, request);
        EXPECT_FALSE(made.outcome.ok);
        EXPECT_TRUE(made.outcome.conversionFailed);
        EXPECT_EQ(made.outcome.message,
                  "cannot convert elemlist to xml file - Failed to save DOM to file: " +
                      request.xmlPath + "\n");
    }
}

}  // namespace
