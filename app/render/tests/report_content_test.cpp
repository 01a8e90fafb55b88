// What the report shows a reader, on a small report holding one case of each kind (every element
// named "_" + tag): person names in reading order, numbers as written or as the shortest exact
// decimal, trimmed times, narrative as prose, modifier children as items, observation times,
// predecessor documents, the measurement table, the image library last, and the problems list.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "html_check.h"

namespace {

using tarvex::render::testing::Rendered;
using tarvex::render::testing::renderFixture;

const Rendered& clinicalReport() {
    static const Rendered rendered = renderFixture(RENDER_TEST_DATA "/clinical_report.xml");
    return rendered;
}

struct Shown {
    const char* name;
    const char* needle;
    bool inMarkup;  // search the HTML source instead of its text
};

std::ostream& operator<<(std::ostream& out, const Shown& e) {
    return out << e.name;
}

constexpr Shown kShown[] = {
    // person names: "Prefix Given Middle Family, Suffix", other groups after it
    {"PrefixGivenFamily", "Person Observer Name : Dr Jane Doe", false},
    {"MiddleAndSuffix", "Person Observer Name : David M. Packer , M. D.", false},
    {"IdeographicAndPhonetic", "Tarou Yamada (山田 太郎, やまだ たろう)", false},
    {"IdeographicOnly", "Person Observer Name : 山田 太郎 ", false},
    {"SeveralValues", "John Smith ; Richard Roe", false},
    {"FamilyOnly", "Person Observer Name : Mason 1.10", false},
    {"GivenOnly", "Person Observer Name : Cher", false},
    {"FamilyNameSetApart", "<b class=\"family\">Packer</b>", true},
    {"TitleNameIsPlain", "<title>Imaging Measurement Report - Tarou Yamada (山田 太郎)</title>", true},
    // numbers and times
    {"DecimalStringAsWritten", "Small decimal string : 0.0001 millimeter", false},
    {"ExponentAsWritten", "Exponent decimal string : 1.2e-006 millimeter", false},
    {"FloatShortest", "Float only : 234.1 millimeter", false},
    {"TimeWithoutZeroFraction", "Time with zeros : 11:42:43 ", false},
    {"TimeFractionTrimmed", "Time with fraction : 11:42:43.273 ", false},
    {"DateTimeFractionTrimmed", "When : 2024-01-31 14:30:05.5 +0100", false},
    // items
    {"ObservationDateTime", "Observed note : seen late observed 2024-01-31 10:11:12", false},
    {"ItemNumbersShown", "<span class=\"item-no\">1.18</span>", true},
    {"ModifierChildIsAnItem", "1.20.1.1 has properties Laterality source : from the request",
     false},
    {"NarrativeAsProse",
     "Findings The lesion measures 12.5 millimeter [mm] and was reported by Dr. Perry Mason",
     false},
    {"ProseRunNamesItsConcept", "title=\"Length\"", true},
    {"PredecessorInHeader", "Replaces Comprehensive SR 1.2.3.8", false},
    // measurement table above the tree, image library last and folded
    {"MeasurementRow",
     "1.2.1 Lesion A Neoplasm Lung Length 21.5 millimeter [mm] Minimum Caliper 1.2.3.4.5.6",
     false},
    {"LibraryFolded", "<details class=\"library\"><summary>Image Library (1)</summary>", true},
    // problems
    {"ProblemsFolded", "<details class=\"problems\"><summary>Problems</summary>", true},
    {"MissingType1", "Type 1 attribute Instance Number (0020,0013) is missing or empty.", false},
    {"NumWithoutValue", "Item 1.14 (Count without value): NUM without a measured value", false},
    {"ForbiddenRelationship",
     "Item 1.19.1 (Contained by a text): CONTAINS from an item that is not a CONTAINER", false},
    // what the page header on paper repeats
    {"HeaderPatientId", "<meta name=\"tarvex-patient-id\" content=\"PID-77\">", true},
    {"HeaderContentDate", "<meta name=\"tarvex-document-date\" content=\"2024-01-31\">", true},
};

class ClinicalReport : public ::testing::TestWithParam<Shown> {};

TEST_P(ClinicalReport, Shows) {
    const Shown& e = GetParam();
    const std::string& haystack = e.inMarkup ? clinicalReport().html : clinicalReport().text;
    EXPECT_NE(haystack.find(e.needle), std::string::npos)
        << "missing: " << e.needle << "\nin: " << clinicalReport().text;
}

INSTANTIATE_TEST_SUITE_P(Stylesheet, ClinicalReport, ::testing::ValuesIn(kShown),
                         [](const ::testing::TestParamInfo<Shown>& param) {
                             return std::string(param.param.name);
                         });

// The order a reader meets things in: measurements first, the tree, the library last.
TEST(ClinicalReportOrder, MeasurementsBeforeTreeAndLibraryLast) {
    const std::string& text = clinicalReport().text;
    const auto table = text.find("Tracking identifier");
    const auto tree = text.find("1.2 Imaging Measurements");
    const auto library = text.find("Image Library (1)");
    ASSERT_NE(table, std::string::npos);
    ASSERT_NE(tree, std::string::npos);
    ASSERT_NE(library, std::string::npos);
    EXPECT_LT(table, tree);
    EXPECT_LT(tree, library);
}

// No raw DICOM syntax reaches the reader: person name separators only in the attribute table.
TEST(ClinicalReportOrder, NoRawPersonNameSeparatorsBeforeTheAttributeTable) {
    const std::string& text = clinicalReport().text;
    const std::string shown = text.substr(0, text.find("All attributes"));
    EXPECT_EQ(shown.find('^'), std::string::npos) << shown;
    EXPECT_EQ(shown.find('='), std::string::npos) << shown;
}

}  // namespace
