// Compiled stylesheets are kept between calls: reuse must not change any result.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"

#include "render/xslt_render.h"

namespace {

namespace fs = std::filesystem;
using tarvex::render::RenderResult;
using tarvex::render::renderXmlFile;

// Each test gets its own scratch folder. SetUp writes a minimal converter document whose only
// field is Modality with the value SR, so any stylesheet that prints that field yields "SR".
class ReusedStylesheet : public ::testing::Test {
protected:
    void SetUp() override {
        xml_ = write("a.xml",
                     "<?xml version='1.0'?>\n<DICOMXMLConverted><Modality_00080060>SR"
                     "</Modality_00080060></DICOMXMLConverted>\n");
    }

    std::string write(const std::string& name, const std::string& text) const {
        const fs::path path = dir_ / name;
        // trunc makes a rewrite of the same name replace the old contents. The temporary stream
        // closes at the end of the statement, so the file is complete before a render reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path.string();
    }

    // A stylesheet that prints its own label before the modality.
    static std::string labelled(const std::string& label, const std::string& extra = "") {
        // The label sits directly before the modality, so labelled("One") renders "<p>One SR</p>".
        // extra is placed inside the opening stylesheet tag, so "><xsl:bogus/" closes that tag
        // early and inserts an unknown top-level element.
        return R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform")" +
               extra + R"(><xsl:output method="html"/><xsl:template match="/"><p>)" + label +
               R"( <xsl:value-of select="//Modality_00080060"/></p></xsl:template>
</xsl:stylesheet>)";
    }

    // dir_ is bound from scratch_, and members are initialized in declaration order, so scratch_
    // must stay declared first.
    tarvex::testing::ScratchDir scratch_;  // one per test: tests run in parallel processes
    const fs::path& dir_ = scratch_.path();
    std::string xml_;
};

// Repeated renders must match the first one byte for byte, in both page and messages. The size
// floor ensures that what is compared is a real report and not an empty shell.
TEST_F(ReusedStylesheet, SecondRenderOfTheReportStylesheetIsIdentical) {
    const std::string report = RENDER_TEST_DATA "/unnamed_report.xml";
    const RenderResult first = renderXmlFile(report, RENDER_STYLESHEET);
    ASSERT_TRUE(first.ok) << first.errors;
    ASSERT_GT(first.html.size(), 1000U);
    for (int round = 0; round < 3; ++round) {
        const RenderResult again = renderXmlFile(report, RENDER_STYLESHEET);
        EXPECT_TRUE(again.ok);
        EXPECT_EQ(again.html, first.html);
        EXPECT_EQ(again.errors, first.errors);
    }
}

// An edit is seen through the size, and through the time alone when the size stays.
TEST_F(ReusedStylesheet, EditedStylesheetIsReadAgain) {
    const std::string xsl = write("s.xsl", labelled("One"));
    // Asserts that "<p>One SR</p>" is present. This first render is the one that loads s.xsl, so
    // the two renders below are the ones that could be answered from a kept copy.
    ASSERT_EQ(renderXmlFile(xml_, xsl).html.find("<p>One SR</p>") == std::string::npos, false);

    // "Three" is two characters longer than "One", so the file size changes.
    write("s.xsl", labelled("Three"));
    const RenderResult longer = renderXmlFile(xml_, xsl);
    EXPECT_NE(longer.html.find("<p>Three SR</p>"), std::string::npos) << longer.html;

    // The stamp is set five seconds past the old one, so the modification time surely differs even
    // when the rewrite lands in the same clock tick. "Seven" and "Three" have the same length, so
    // only the time shows the edit.
    const auto stamp = fs::last_write_time(xsl);
    write("s.xsl", labelled("Seven"));  // same length as "Three"
    fs::last_write_time(xsl, stamp + std::chrono::seconds(5));
    const RenderResult sameSize = renderXmlFile(xml_, xsl);
    EXPECT_NE(sameSize.html.find("<p>Seven SR</p>"), std::string::npos) << sameSize.html;
}

// Compile messages belong to every call that uses the stylesheet, failed or not.
TEST_F(ReusedStylesheet, CompileMessagesComeWithEveryCall) {
    const std::string broken = write("broken.xsl", labelled("x", "><xsl:bogus/"));
    // Keeping only the first 90 characters cuts the text off before the stylesheet's closing tags,
    // so it cannot be parsed as XML.
    const std::string unreadable = write("unreadable.xsl", labelled("x").substr(0, 90));
    // Declaring XML version 1.5 lets the render succeed but produces a warning, which the final
    // block relies on.
    const std::string warned =
        write("warned.xsl", "<?xml version=\"1.5\"?>\n" + labelled("Warned"));
    // For both failing stylesheets, the first message must name the file path. Later calls must
    // return the identical text, so a failure is not reported only once.
    for (const std::string& xsl : {broken, unreadable}) {
        const RenderResult first = renderXmlFile(xml_, xsl);
        EXPECT_FALSE(first.ok);
        EXPECT_NE(first.errors.find(xsl), std::string::npos) << first.errors;
        for (int round = 0; round < 2; ++round) {
            const RenderResult again = renderXmlFile(xml_, xsl);
            EXPECT_FALSE(again.ok);
            EXPECT_EQ(again.errors, first.errors);
        }
    }
    // A warning from compiling the stylesheet must come back on the second call as well, with the
    // same page.
    const RenderResult first = renderXmlFile(xml_, warned);
    ASSERT_TRUE(first.ok) << first.errors;
    EXPECT_NE(first.errors.find("Unsupported version"), std::string::npos) << first.errors;
    const RenderResult again = renderXmlFile(xml_, warned);
    EXPECT_EQ(again.errors, first.errors);
    EXPECT_EQ(again.html, first.html);
}

// Four threads render with one stylesheet at once, many times: every page is the same.
TEST_F(ReusedStylesheet, ConcurrentRendersOfOneStylesheetAgree) {
    const std::string report = RENDER_TEST_DATA "/unnamed_report.xml";
    // The reference is rendered before any thread starts, so every thread compares against the
    // same page.
    const RenderResult reference = renderXmlFile(report, RENDER_STYLESHEET);
    ASSERT_TRUE(reference.ok) << reference.errors;
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        // t is copied because the loop variable keeps changing. Each thread increments only its
        // own mismatches slot, so no lock is needed, and the counts are read only after every
        // join.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 15; ++round) {
                const RenderResult page = renderXmlFile(report, RENDER_STYLESHEET);
                if (!page.ok || page.html != reference.html || page.errors != reference.errors) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
}

}  // namespace
