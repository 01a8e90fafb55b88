// The report stylesheet on a small report written with no dictionary (every element named
// "_" + tag), so everything found here was found by tag alone.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "html_check.h"

namespace {

using tarvex::render::testing::Rendered;
using tarvex::render::testing::renderFixture;

// The function-local static renders the fixture once, on first use, and every test in this file
// shares that result. C++ guarantees this initialisation runs only once even under concurrent
// calls.
const Rendered& unnamedReport() {
    static const Rendered rendered = renderFixture(RENDER_TEST_DATA "/unnamed_report.xml");
    return rendered;
}

// One row per parameterised test: name becomes the test name, and needle is the text that must
// appear.
struct Expectation {
    const char* name;
    const char* needle;
    bool inMarkup;  // search the HTML source instead of its text
};

// Lets gtest print a failing parameter by its name instead of by its raw bytes.
std::ostream& operator<<(std::ostream& out, const Expectation& e) {
    return out << e.name;
}

// TextEscaped looks for "&amp;" in the markup, while ContinuousAsProse finds the same sentence
// with a plain "&" in the text, so the escaping is checked from both sides. AttributeTagShown
// expects the raw value with its ^ separators, because the attribute table shows values as stored.
constexpr Expectation kExpectations[] = {
    {"TitleIsRootConceptName", "<h1>Imaging Measurement Report</h1>", true},
    {"PersonNameInReadingOrder", "Name Dr Jane Doe", false},
    {"BirthDateAndSex", "Birth date 1970-01-02 Sex female", false},
    {"ContentDateTime", "Content date 2024-01-31 14:30:05", false},
    {"VerifyingObserver", "John Smith , Radiology Dept on 2024-02-01 10:15:00", false},
    {"ObserverContextInHeader", "Observation context Person Observer Name Richard Roe", false},
    {"RootConceptModifier", "Language of Content Item and Descendants : English (en, RFC5646)",
     false},
    {"ContinuousAsProse", "Findings Small nodule & no effusion Benign", false},
    {"TextEscaped", "Small nodule &amp; no effusion", true},
    {"NumWithUnitAndUcum", "Diameter : 12.5 millimeter [mm]", false},
    {"ScoordPoints", "Image Region : POLYLINE (1, 2.5) (3, 4)", false},
    {"ImageReferenceByName", "selected from CT Image , frame 2 1.2.3.4", false},
    {"QualifierForMissingValue", "Volume : Not a number", false},
    {"DateTimeReadable", "DateTime Started : 2024-01-31 14:30:05.5 +0100", false},
    {"ByReferenceLinkText", "inferred from \u2192 Diameter (item 1.4)", false},
    {"ByReferenceHref", "href=\"#item-1.4\"", true},
    {"ReferencedItemAnchor", "id=\"item-1.4\"", true},
    {"AllAttributesCollapsible", "<details class=\"attributes\"><summary>All attributes</summary>",
     true},
    {"AttributeTagShown", "(unnamed) (0010,0010) Doe^Jane^^Dr", false},
};

class UnnamedReport : public ::testing::TestWithParam<Expectation> {};

TEST_P(UnnamedReport, Shows) {
    const Expectation& e = GetParam();
    // The text form is searched unless inMarkup asks for the HTML source. On failure the text is
    // printed so the missing needle can be compared with what was shown.
    const std::string& haystack = e.inMarkup ? unnamedReport().html : unnamedReport().text;
    EXPECT_NE(haystack.find(e.needle), std::string::npos)
        << "missing: " << e.needle << "\nin: " << unnamedReport().text;
}

// gtest needs each generated name to be unique and made only of letters, digits and underscores,
// which every name in kExpectations is.
INSTANTIATE_TEST_SUITE_P(Stylesheet, UnnamedReport, ::testing::ValuesIn(kExpectations),
                         [](const ::testing::TestParamInfo<Expectation>& param) {
                             return std::string(param.param.name);
                         });

// Sections without any attribute to show are left out rather than shown as empty headings.
TEST(Stylesheet, OmitsEmptyHeaderGroups) {
    // Requiring "Patient Name" alongside the absent "Series and equipment" shows that the header
    // is rendered and only the empty group is dropped.
    EXPECT_EQ(unnamedReport().text.find("Series and equipment"), std::string::npos);
    EXPECT_NE(unnamedReport().text.find("Patient Name"), std::string::npos);
}

}  // namespace
