// Joining a page's parts: items and slot shares in part order, sections that show only when a
// part fills them, and the pieces going out as soon as they can.
#include "page_assembly.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tarvex::pages::PageAssembly;

struct Case {
    const char* name;
    const char* frame;
    std::vector<std::string> parts;
    const char* page;
};

const Case kCases[] = {
    {"ItemsInOrder", "<p><!--report-items--></p>", {"a", "b", "c"}, "<p>abc</p>"},
    {"SlotsTakeEachPartsShare",
     "<t><!--report-slot:rows--></t><!--report-items--><ul><!--report-slot:x--></ul>",
     {"i1<!--report-slot:rows-->r1<!--report-slot:x-->x1", "i2<!--report-slot:rows-->r2"},
     "<t>r1r2</t>i1i2<ul>x1</ul>"},
    {"EmptySectionIsLeftOut",
     "h<!--report-section--><table><!--report-slot:rows--></table><!--report-section-end-->"
     "<!--report-items-->f",
     {"a<!--report-slot:rows-->", "b<!--report-slot:rows-->"},
     "habf"},
    {"SectionShowsWhenAPartFillsIt",
     "h<!--report-section--><table><!--report-slot:rows--></table><!--report-section-end-->"
     "<!--report-items-->f",
     {"a<!--report-slot:rows-->", "b<!--report-slot:rows--><tr/>"},
     "h<table><tr/></table>abf"},
    {"OtherCommentsStay",
     "<!--x--><!--report-items--><!--report-y-->",
     {"a"},
     "<!--x-->a<!--report-y-->"},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class PageAssemblyCases : public ::testing::TestWithParam<Case> {};

TEST_P(PageAssemblyCases, JoinsThePage) {
    const Case& c = GetParam();
    std::string page;
    PageAssembly assembly(c.frame, c.parts.size(),
                          [&](std::string_view piece) { page.append(piece); });
    for (const std::string& part : c.parts) {
        assembly.add(part);
    }
    assembly.finish();
    EXPECT_EQ(page, c.page);
}

INSTANTIATE_TEST_SUITE_P(Frames, PageAssemblyCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

// What can go out goes out at once: the frame's start before any part, each part's items as it
// comes when nothing before them waits.
TEST(PageAssembly, HandsOnEachPieceAsSoonAsItCan) {
    std::vector<std::string> pieces;
    PageAssembly assembly("<h1>t</h1><!--report-items--><!--report-slot:after-->end", 2,
                          [&](std::string_view piece) { pieces.emplace_back(piece); });
    EXPECT_EQ(pieces, std::vector<std::string>{"<h1>t</h1>"});
    assembly.add("one<!--report-slot:after-->x");
    EXPECT_EQ(pieces.back(), "one");
    assembly.add("two<!--report-slot:after-->y");
    assembly.finish();
    EXPECT_EQ(pieces, (std::vector<std::string>{"<h1>t</h1>", "one", "two", "x", "y", "end"}));
}

TEST(PageAssembly, KnowsWhetherTheFrameHasAPlaceForTheItems) {
    EXPECT_TRUE(PageAssembly::framesItems("<div><!--report-items--></div>"));
    EXPECT_FALSE(PageAssembly::framesItems("<div>whole report</div>"));
}

}  // namespace
