// Markup escaping: every character a page could misread, in both apostrophe forms.
#include "dicomtext/markup.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using dicomtext::Apostrophe;

struct MarkupCase {
    const char* name;
    const char* text;
    const char* kept;     // Apostrophe::Kept
    const char* escaped;  // Apostrophe::Escaped
};

void PrintTo(const MarkupCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr MarkupCase kMarkupCases[] = {
    {"PlainText", "Small nodule", "Small nodule", "Small nodule"},
    {"Empty", "", "", ""},
    {"Ampersand", "R&D", "R&amp;D", "R&amp;D"},
    {"EntityIsEscapedAgain", "&amp;", "&amp;amp;", "&amp;amp;"},
    {"Tags", "<script>", "&lt;script&gt;", "&lt;script&gt;"},
    {"DoubleQuote", "a \"b\"", "a &quot;b&quot;", "a &quot;b&quot;"},
    {"Apostrophe", "O'Brien", "O'Brien", "O&#39;Brien"},
    {"Utf8Untouched",
     "Gr\xC3\xB6\xC3\x9F"
     "e",
     "Gr\xC3\xB6\xC3\x9F"
     "e",
     "Gr\xC3\xB6\xC3\x9F"
     "e"},
    {"Mixed", "<a href='x'>&\"", "&lt;a href='x'&gt;&amp;&quot;",
     "&lt;a href=&#39;x&#39;&gt;&amp;&quot;"},
};

class MarkupEscape : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupEscape, EscapesForEachApostropheForm) {
    const MarkupCase& c = GetParam();
    EXPECT_EQ(dicomtext::markupEscaped(c.text, Apostrophe::Kept), c.kept);
    EXPECT_EQ(dicomtext::markupEscaped(c.text, Apostrophe::Escaped), c.escaped);
    std::string appended = "<p>";
    dicomtext::appendMarkupEscaped(appended, c.text, Apostrophe::Escaped);
    EXPECT_EQ(appended, std::string("<p>") + c.escaped) << "appends after what is there";
}

INSTANTIATE_TEST_SUITE_P(Texts, MarkupEscape, ::testing::ValuesIn(kMarkupCases),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
