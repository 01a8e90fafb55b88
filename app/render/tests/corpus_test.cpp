// Every SR of the shared corpus, read by the toolkit, converted and rendered: the HTML must parse
// cleanly, and every concept name, text value, code meaning and numeric value that DCMTK's dsrdump
// prints for the document must appear in the rendered text.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corpus_conversion.h"
#include "dcm/dcm_api.h"
#include "dictdb/lookup_callback.h"
#include "html_check.h"
#include "render/xslt_render.h"
#include "testsupport/dsrdump_oracle.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/shared_dir.h"

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tarvex::render::renderXmlFile;
using tarvex::render::testing::collapseSpace;
using tarvex::render::testing::convertReport;
using tarvex::render::testing::corpusRenderLimits;
using tarvex::render::testing::corpusSrFiles;
using tarvex::render::testing::corpusSrFolder;
using tarvex::render::testing::parseHtml;
using tarvex::render::testing::unnamedLookup;

const fs::path kCorpus = corpusSrFolder();
using tarvex::testing::isAscii;
using tarvex::testing::parseDump;
using tarvex::testing::unescapeLineBreaks;

// Items directly below the root in a dsrdump listing (two spaces of indentation) whose line
// holds one of the markers.
int countTopLevel(const std::string& dump, std::initializer_list<const char*> markers) {
    int count = 0;
    std::size_t start = 0;
    while (start < dump.size()) {
        std::size_t end = dump.find('\n', start);
        if (end == std::string::npos) {
            end = dump.size();
        }
        const std::string line = dump.substr(start, end - start);
        if (line.rfind("  <", 0) == 0) {
            for (const char* marker : markers) {
                if (line.find(marker) != std::string::npos) {
                    ++count;
                    break;
                }
            }
        }
        start = end + 1;
    }
    return count;
}

// Body rows of every table of the given class in the rendered page.
int tableRows(const std::string& html, const std::string& tableClass) {
    int rows = 0;
    const std::string open = "<table class=\"" + tableClass + "\">";
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        const std::size_t body = html.find("<tbody>", at);
        const std::size_t close = html.find("</tbody>", body);
        for (std::size_t tr = html.find("<tr>", body); tr < close; tr = html.find("<tr>", tr + 1)) {
            ++rows;
        }
    }
    return rows;
}

class ConvertedCorpus : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        TARVEX_REQUIRE_SHARED(corpus, "corpus/sr");
        ASSERT_TRUE(tarvex::render::testing::loadBundledDictionary())
            << "bundled dictionary did not load";
    }

    // Reads and converts the file; the XML path, or empty when the toolkit refuses the file.
    std::string convert(const fs::path& dicom, DCMLookupCallback callback) {
        const std::string xml = (dir_ / (dicom.filename().string() + ".xml")).string();
        return convertReport(dicom, xml, callback) ? xml : std::string();
    }

    tarvex::testing::ScratchDir scratch_;
    const fs::path& dir_ = scratch_.path();
};

TEST_P(ConvertedCorpus, RendersEverythingTheOracleShows) {
    const fs::path dicom = kCorpus / GetParam();
    const std::string xml = convert(dicom, &tarvex::dictdb::DictLookupCallback);
    if (xml.empty()) {
        GTEST_SKIP() << "the toolkit does not read " << GetParam();
    }
    const auto page = renderXmlFile(xml, RENDER_STYLESHEET, corpusRenderLimits());
    ASSERT_TRUE(page.ok) << page.errors;
    const auto parsed = parseHtml(page.html);
    ASSERT_TRUE(parsed.parsed);
    EXPECT_TRUE(parsed.errors.empty())
        << parsed.errors.size() << " errors, first " << parsed.errors.front();

    // Where DCMTK cannot convert the character set to UTF-8 (an ISO 2022 set, a byte that is
    // not in the declared set), its values stay in the file's bytes: only ASCII ones compare.
    const tarvex::testing::DsrdumpListing listing = tarvex::testing::listWithDsrdump(dicom);
    if (listing.missing()) {
        GTEST_SKIP() << "dsrdump is not installed or does not read " << GetParam() << " (status "
                     << listing.status << ")";
    }
    const std::string& dump = listing.dump;
    const bool asciiOnly = listing.asciiOnly;
    const auto items = parseDump(dump);
    std::size_t checked = 0;
    std::vector<std::string> missing;
    for (const auto& item : items) {
        for (const std::string* value : {&item.conceptName, &item.value}) {
            const std::string wanted = collapseSpace(unescapeLineBreaks(*value));
            if (wanted.empty() || (asciiOnly && !isAscii(wanted))) {
                continue;
            }
            ++checked;
            if (parsed.text.find(wanted) == std::string::npos) {
                missing.push_back(item.valueType + " " + wanted);
            }
        }
    }
    EXPECT_GT(checked, 0U) << "dsrdump printed no content items";

    // Dose reports: one table row per irradiation event; key object selections: one row per
    // selected object.
    EXPECT_EQ(tableRows(page.html, "events"),
              countTopLevel(dump, {"\"CT Acquisition\")", "\"Irradiation Event X-Ray Data\")"}));
    if (page.html.find("<table class=\"kos\">") != std::string::npos) {
        EXPECT_EQ(tableRows(page.html, "kos"),
                  countTopLevel(dump, {" IMAGE:", " COMPOSITE:", " WAVEFORM:"}));
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << checked
                                 << " values missing, first: " << missing.front();
}

// The same file converted with a dictionary that names nothing renders the same report.
TEST_P(ConvertedCorpus, RendersTheSameWithoutNames) {
    const fs::path dicom = kCorpus / GetParam();
    const std::string named = convert(dicom, &tarvex::dictdb::DictLookupCallback);
    if (named.empty()) {
        GTEST_SKIP() << "the toolkit does not read " << GetParam();
    }
    const fs::path namedCopy = dir_ / "named.xml";
    fs::rename(named, namedCopy);
    const std::string unnamed = convert(dicom, &unnamedLookup);
    ASSERT_FALSE(unnamed.empty());
    const auto a =
        parseHtml(renderXmlFile(namedCopy.string(), RENDER_STYLESHEET, corpusRenderLimits()).html)
            .text;
    const auto b =
        parseHtml(renderXmlFile(unnamed, RENDER_STYLESHEET, corpusRenderLimits()).html).text;
    // Only the attribute list at the end shows dictionary names.
    const auto cut = [](const std::string& text) {
        return text.substr(0, text.find("All attributes"));
    };
    ASSERT_GT(cut(a).size(), 100U);
    EXPECT_EQ(cut(a), cut(b));
}

INSTANTIATE_TEST_SUITE_P(SharedCorpus, ConvertedCorpus, ::testing::ValuesIn(corpusSrFiles()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             return tarvex::render::testing::testNameOf(param.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ConvertedCorpus);

// The cases above come from the corpus folder: with the shared folder there, an empty list of
// cases is a failure, not a quiet pass.
TEST(SharedCorpus, HasReportsWhenTheSharedFolderIsThere) {
    TARVEX_REQUIRE_SHARED(corpus, "corpus/sr");
    EXPECT_FALSE(corpusSrFiles().empty()) << corpus;
}

}  // namespace
