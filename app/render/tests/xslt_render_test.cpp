/*
 * Tests the render entry points in the order a caller meets them: finding the XSL stylesheet named
 * by a document's xml-stylesheet instruction, passing parameters, detecting stylesheets that strip
 * all white space, and then each failure path (missing or malformed files, URL hrefs, terminating
 * messages, denied writes and network reads, time and recursion limits, entity expansion). The
 * RenderFiles fixture gives every test its own scratch folder, and report() builds a minimal
 * converter document with a chosen processing instruction before its root. Every check reads the
 * returned ok, errors, html and incomplete fields after the call. The last tests cover the warning
 * band shown for a file that ends early, and the escaping done by errorPage.
 */
#include "render/xslt_render.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using tarvex::render::errorPage;
using tarvex::render::RenderLimits;
using tarvex::render::renderXmlFile;
using tarvex::render::stylesheetHref;

// A fresh folder per test holding the files it writes.
class RenderFiles : public ::testing::Test {
protected:

    // Opening with binary alone still truncates, because std::ofstream adds out mode. The
    // temporary stream is closed at the end of the statement, so the file is complete before its
    // full path is returned for renderXmlFile.
    std::string write(const std::string& name, const std::string& text) const {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // The instruction goes between the XML declaration and a comment that precedes the root.
    // Passing "" gives a document that names no stylesheet, so the tests that do this pass a
    // stylesheet path explicitly.
    static std::string report(const std::string& instruction) {
        return "<?xml version='1.0'?>\n" + instruction +
               "\n<!--c--><DICOMXMLConverted created=\"using DCMXMConv\">\n\t"
               "<Modality_00080060>SR</Modality_00080060>\n</DICOMXMLConverted>\n";
    }

    // Applied to any report() document, this renders "<p>Modality SR</p>", which the tests look
    // for.
    static constexpr const char* kModalityXsl =
        R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/>
<xsl:template match="/"><p>Modality <xsl:value-of select="//Modality_00080060"/></p></xsl:template>
</xsl:stylesheet>)";

    tarvex::testing::ScratchDir scratch_;
    const fs::path& dir_ = scratch_.path();
};

// stylesheetHref is checked before S.xsl exists, so the href comes from the document alone. The
// render then finds S.xsl written beside a.xml in the scratch folder.
TEST_F(RenderFiles, FindsTheStylesheetNamedByTheDocument) {
    const auto xml = write("a.xml", report(R"(<?xml-stylesheet type="text/xsl" href="S.xsl"?>)"));
    EXPECT_EQ(stylesheetHref(xml), "S.xsl");
    write("S.xsl", kModalityXsl);
    const auto result = renderXmlFile(xml);
    ASSERT_TRUE(result.ok) << result.errors;
    EXPECT_NE(result.html.find("<p>Modality SR</p>"), std::string::npos) << result.html;
}

// Parameters arrive as the strings given, whatever XPath they look like; one the stylesheet
// does not declare changes nothing.
TEST_F(RenderFiles, ParametersArriveAsStrings) {
    const auto xml = write("a.xml", report(R"(<?xml-stylesheet type="text/xsl" href="P.xsl"?>)"));
    write("P.xsl",
          R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/>
<xsl:param name="who" select="'nobody'"/>
<xsl:template match="/"><p>[<xsl:value-of select="$who"/>]</p></xsl:template>
</xsl:stylesheet>)");
    // Each case would show a different value if the parameter were evaluated as XPath: "1 + 1"
    // would become 2, the path would select "SR", and the quoted text holds both quote kinds. The
    // empty map and the undeclared "other" both leave the default 'nobody'.
    const struct {
        tarvex::render::StylesheetParams params;
        std::string shown;
    } cases[] = {
        {{}, "[nobody]"},
        {{{"who", "1 + 1"}}, "[1 + 1]"},
        {{{"who", R"(it's "quoted")"}}, "[it's \"quoted\"]"},
        {{{"who", "//Modality_00080060"}}, "[//Modality_00080060]"},
        {{{"other", "x"}}, "[nobody]"},
    };
    for (const auto& c : cases) {
        const auto result = renderXmlFile(xml, c.params);
        ASSERT_TRUE(result.ok) << result.errors;
        EXPECT_NE(result.html.find(c.shown), std::string::npos) << result.html;
    }
}

// Only a stylesheet that strips white space everywhere lets documents go without indentation.
TEST_F(RenderFiles, TellsWhetherAStylesheetStripsAllWhiteSpace) {
    const std::string head =
        R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)";
    const std::string tail = R"(<xsl:template match="/"><p/></xsl:template></xsl:stylesheet>)";
    // Only elements="*" counts as stripping everything. A list naming one element, no strip-space
    // at all, and a stylesheet that cannot be parsed all answer false rather than failing.
    const struct {
        const char* name;
        std::string text;
        bool strips;
    } cases[] = {
        {"all.xsl", head + R"(<xsl:strip-space elements="*"/>)" + tail, true},
        {"some.xsl", head + R"(<xsl:strip-space elements="Item"/>)" + tail, false},
        {"none.xsl", head + tail, false},
        {"broken.xsl", head + "<xsl:template", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tarvex::render::stripsAllWhiteSpace(write(c.name, c.text)), c.strips) << c.name;
    }
    // A path that does not exist also gives false.
    EXPECT_FALSE(tarvex::render::stripsAllWhiteSpace((dir_ / "missing.xsl").string()));
}

// An instruction of type text/css is skipped: stylesheetHref returns nullopt, and the render fails
// with a message instead of guessing a stylesheet.
TEST_F(RenderFiles, CssInstructionIsNotAStylesheet) {
    const auto xml = write("a.xml", report(R"(<?xml-stylesheet type="text/css" href="a.css"?>)"));
    EXPECT_EQ(stylesheetHref(xml), std::nullopt);
    const auto result = renderXmlFile(xml);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.errors.find("names no XSL stylesheet"), std::string::npos) << result.errors;
}

TEST_F(RenderFiles, RefusesAStylesheetGivenAsUrl) {
    // Both an http href and a file: href pointing at a local path are refused with the same
    // message. The check asserts only the refusal and its text.
    for (const std::string href : {"http://127.0.0.1:9/S.xsl", "file:///tmp/S.xsl"}) {
        const auto xml =
            write("a.xml", report("<?xml-stylesheet type=\"text/xsl\" href=\"" + href + "\"?>"));
        const auto result = renderXmlFile(xml);
        EXPECT_FALSE(result.ok) << href;
        EXPECT_NE(result.errors.find("is a URL"), std::string::npos) << result.errors;
    }
}

TEST_F(RenderFiles, ReportsMissingAndBrokenInputs) {
    const auto xml =
        write("a.xml", report(R"(<?xml-stylesheet type="text/xsl" href="none.xsl"?>)"));
    auto result = renderXmlFile(xml);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.errors.find("none.xsl"), std::string::npos) << result.errors;

    const auto broken = write("broken.xml", "<DICOMXMLConverted><a></DICOMXMLConverted>");
    // The broken document is paired with a valid stylesheet, so the failure can only come from
    // parsing the document.
    result = renderXmlFile(broken, write("S.xsl", kModalityXsl));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.errors.find("broken.xml:1"), std::string::npos) << result.errors;

    const auto badXsl =
        write("bad.xsl",
              R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><xsl:value-of select="count(("/></xsl:template></xsl:stylesheet>)");
    // a.xml still names none.xsl, yet the error comes from the XPath in bad.xsl. An explicitly
    // given stylesheet therefore takes the place of the one the document names.
    result = renderXmlFile(xml, badXsl);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.errors.find("count(("), std::string::npos) << result.errors;
}

// xsl:message with terminate="yes" makes the result fail, and the message text appears in errors.
TEST_F(RenderFiles, TerminatingMessageFailsWithItsText) {
    const auto xml = write("a.xml", report(""));
    const auto xsl =
        write("m.xsl",
              R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><xsl:message terminate="yes">giving up here</xsl:message></xsl:template>
</xsl:stylesheet>)");
    const auto result = renderXmlFile(xml, xsl);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.errors.find("giving up here"), std::string::npos) << result.errors;
}

// The transform may read local files but must not reach the network or write anything.
TEST_F(RenderFiles, SecurityPreferencesForbidNetworkAndWrites) {
    const auto xml = write("a.xml", report(""));
    const auto target = dir_ / "written.txt";
    // The target is an absolute path inside the scratch folder. Checking that it does not exist
    // afterwards shows that the write was blocked, not only reported.
    const auto writer = write("w.xsl", R"(<xsl:stylesheet version="1.1"
 xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><xsl:document href=")" +
                                           target.string() +
                                           R"(">x</xsl:document><p/></xsl:template>
</xsl:stylesheet>)");
    auto result = renderXmlFile(xml, writer);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.errors.find("write rights for " + target.string() + " denied"),
              std::string::npos)
        << result.errors;

    // The raw string uses the XSL delimiter because the body contains the characters )" after
    // count(...), which would end a plain R"( literal early.
    const auto reader = write("r.xsl", R"XSL(<xsl:stylesheet version="1.0"
 xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><p><xsl:value-of select="count(document('http://127.0.0.1:9/x.xml'))"/></p>
</xsl:template></xsl:stylesheet>)XSL");
    result = renderXmlFile(xml, reader);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.errors.find("read rights for http://127.0.0.1:9/x.xml denied"),
              std::string::npos)
        << result.errors;
}

// Each call to f with n greater than 0 makes two calls with n - 1. Starting at 60, the depth never
// passes about 60, but the number of calls is near 2^61. Only the 300 ms limit ends the render,
// and the 20 second bound on elapsed time leaves a wide margin.
TEST_F(RenderFiles, EndlessRecursionIsStopped) {
    const auto xml = write("a.xml", report(""));
    // Depth stays small, but the call tree is exponential: only the clock ends it.
    const auto xsl = write("loop.xsl", R"(<xsl:stylesheet version="1.0"
 xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><xsl:call-template name="f"><xsl:with-param name="n" select="60"/>
</xsl:call-template></xsl:template>
<xsl:template name="f"><xsl:param name="n"/><xsl:if test="$n &gt; 0">
<xsl:call-template name="f"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template>
<xsl:call-template name="f"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template>
</xsl:if></xsl:template></xsl:stylesheet>)");
    // Only timeLimit is changed; every other limit keeps the RenderLimits default.
    RenderLimits limits;
    limits.timeLimit = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    auto result = renderXmlFile(xml, xsl, limits);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.errors.find("was stopped"), std::string::npos) << result.errors;

    // g calls itself with nothing that stops it. The default limits must end this one, and the
    // message has to mention recursion, not the clock.
    const auto deep = write("deep.xsl", R"(<xsl:stylesheet version="1.0"
 xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><xsl:call-template name="g"/></xsl:template>
<xsl:template name="g"><xsl:call-template name="g"/></xsl:template></xsl:stylesheet>)");
    result = renderXmlFile(xml, deep);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.errors.find("recursion"), std::string::npos) << result.errors;
}

// XML that is not a converter report keeps libxml2's limits: nested entities do not expand
// into gigabytes, and no file named by an external entity is read.
TEST_F(RenderFiles, EntityTricksInOtherXmlStayHarmless) {
    // a0 is 10 characters, and each level holds 10 references to the level below. a11 would
    // therefore expand to 10 × 10^11 = 10^12 characters. The external entity secret names a file
    // in the scratch folder holding a marker text.
    std::string bomb =
        "<?xml version='1.0'?>\n<!DOCTYPE DICOMXMLConverted [\n<!ENTITY a0 'xxxxxxxxxx'>\n";
    for (int i = 1; i < 12; ++i) {
        bomb += "<!ENTITY a" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j) {
            bomb += "&a" + std::to_string(i - 1) + ";";
        }
        bomb += "'>\n";
    }
    bomb += "<!ENTITY secret SYSTEM '" + write("secret.txt", "TOPSECRET") + "'>\n]>\n";
    bomb +=
        "<DICOMXMLConverted><Modality_00080060>&a11;&secret;</Modality_00080060></"
        "DICOMXMLConverted>\n";
    const auto xml = write("bomb.xml", bomb);
    const auto result = renderXmlFile(xml, write("S.xsl", kModalityXsl));
    // The render may either fail or succeed. In both cases the page must stay under 1 MiB and must
    // not contain the file's text, and a failure must carry a message.
    EXPECT_LT(result.html.size(), 1U << 20);
    EXPECT_EQ(result.html.find("TOPSECRET"), std::string::npos);
    if (!result.ok) {
        EXPECT_FALSE(result.errors.empty());
    }
}

// Calls on several threads at once: each result holds its own messages and nobody else's.
TEST_F(RenderFiles, ConcurrentCallsKeepTheirOwnMessages) {
    // Every thread gets its own stylesheet, whose xsl:message emits "note from " followed by the
    // thread number. The expected errors are exactly that note and a newline, so any message from
    // another thread shows up as a mismatch.
    const auto xml = write("a.xml", report(""));
    std::vector<std::string> sheets;
    std::vector<std::string> expected;
    for (int t = 0; t < 4; ++t) {
        std::string note = "note from ";
        note += std::to_string(t);
        std::string sheet =
            R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)";
        sheet += R"(<xsl:template match="/"><xsl:message>)";
        sheet += note;
        sheet += R"(</xsl:message><p/></xsl:template></xsl:stylesheet>)";
        std::string name = "t";
        name += std::to_string(t);
        name += ".xsl";
        sheets.push_back(write(name, sheet));
        note += '\n';
        expected.push_back(note);
    }
    std::vector<std::string> problems(sheets.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < sheets.size(); ++t) {
        // t is captured by value because the loop variable keeps changing. The vectors are
        // captured by reference and outlive the threads until the joins below. Each thread writes
        // only its own problems slot, so the threads need no lock.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 25; ++round) {
                const auto result = renderXmlFile(xml, sheets[t]);
                // On the first round that fails or shows other messages, the thread keeps that
                // round's errors and stops.
                if (!result.ok || result.errors != expected[t]) {
                    problems[t] = result.errors;
                    return;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < problems.size(); ++t) {
        EXPECT_EQ(problems[t], "") << "thread " << t;
    }
}

// A report whose file ends early carries the band after <body>, whatever the stylesheet makes.
struct BandCase {
    // Used as the test name suffix by the instantiation below.
    const char* name;
    const char* output;      // what the stylesheet writes (the html output method)
    const char* bandAfter;   // the band follows this text ("" : the page starts with it)
};

std::ostream& operator<<(std::ostream& os, const BandCase& c) {
    return os << c.name;
}

// The fixture is combined with the parameter interface, so each band case also gets write() and
// its own scratch folder.
class WarningBand : public RenderFiles, public ::testing::WithParamInterface<BandCase> {};

TEST_P(WarningBand, FollowsTheBodyTagOfAnyStylesheet) {
    const BandCase& c = GetParam();
    // The note contains <, & and both quote-free and quoted text, so the check below can see that
    // it is escaped. It is placed in a tarvex-incomplete processing instruction after the
    // stylesheet instruction, and result.incomplete must return it unchanged.
    const std::string note = "value of (0008,0104) at byte 5012 runs past the end of the file "
                             "(30 bytes declared, 21 <left> & \"more\")";
    const auto xml = write("a.xml", report(R"(<?xml-stylesheet type="text/xsl" href="S.xsl"?>)"
                                           "\n<?tarvex-incomplete " +
                                           note + "?>"));
    write("S.xsl", std::string(R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/><xsl:template match="/">)") +
                       c.output + "</xsl:template></xsl:stylesheet>");
    const auto result = renderXmlFile(xml);
    ASSERT_TRUE(result.ok) << result.errors;
    ASSERT_EQ(result.incomplete, note);
    // The leading ">" matches the band text only as element content directly after a tag. rfind
    // then finds the opening <div that holds it. Its offset must equal the end of bandAfter: right
    // after <body class="r"> for html_page, after <BODY> for upper_case_tags, and 0 for no_body.
    const std::string band = std::string(">") + tarvex::render::kIncompleteBandText;
    const std::size_t at = result.html.find(band);
    ASSERT_NE(at, std::string::npos) << result.html;
    const std::size_t opens = result.html.rfind("<div", at);
    EXPECT_EQ(result.html.substr(0, opens).size(),
              std::string(c.bandAfter).empty() ? 0u
                                               : result.html.find(c.bandAfter) +
                                                     std::string(c.bandAfter).size())
        << result.html;
    // The detail text is HTML-escaped inside the band.
    EXPECT_NE(result.html.find("21 &lt;left&gt; &amp; &quot;more&quot;)"), std::string::npos)
        << "the detail is shown, escaped: " << result.html;
    EXPECT_NE(result.html.find("SR"), std::string::npos) << "the report itself is still there";
}

const BandCase kBandCases[] = {
    {"html_page",
     "<html><head><title>t</title></head><body class=\"r\"><p><xsl:value-of "
     "select=\"//Modality_00080060\"/></p></body></html>",
     "<body class=\"r\">"},
    {"upper_case_tags",
     "<HTML><BODY><p><xsl:value-of select=\"//Modality_00080060\"/></p></BODY></HTML>", "<BODY>"},
    {"no_body", "<p><xsl:value-of select=\"//Modality_00080060\"/></p>", ""},
};

INSTANTIATE_TEST_SUITE_P(Pages, WarningBand, ::testing::ValuesIn(kBandCases),
                         [](const auto& p) { return std::string(p.param.name); });

// With no tarvex-incomplete instruction, incomplete stays nullopt and the page holds no band text.
TEST_F(RenderFiles, AWholeReportHasNoBand) {
    const auto xml = write("a.xml", report(R"(<?xml-stylesheet type="text/xsl" href="S.xsl"?>)"));
    write("S.xsl", kModalityXsl);
    const auto result = renderXmlFile(xml);
    ASSERT_TRUE(result.ok) << result.errors;
    EXPECT_EQ(result.incomplete, std::nullopt);
    EXPECT_EQ(result.html.find(tarvex::render::kIncompleteBandText), std::string::npos);
}

// The blank line between "first & one" and "second <b>" produces no empty item, because the
// expected list items are adjacent. Single quotes become &#39; and double quotes become &quot;.
TEST(ErrorPage, EscapesTitleAndListsEachLine) {
    const std::string page =
        errorPage("Bad <report>", "first & one\n\nsecond <b>\nO'Brien's \"file\"\n");
    EXPECT_NE(page.find("<title>Bad &lt;report&gt;</title>"), std::string::npos) << page;
    EXPECT_NE(page.find("<li>first &amp; one</li><li>second &lt;b&gt;</li>"
                        "<li>O&#39;Brien&#39;s &quot;file&quot;</li>"),
              std::string::npos)
        << page;
    // No raw <b> remains anywhere, because the detail text is escaped.
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    // An empty detail text still produces a page, with the "No further details" text in place of a
    // list.
    EXPECT_NE(errorPage("t", "").find("No further details"), std::string::npos);
}

}  // namespace
