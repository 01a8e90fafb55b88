// The report stylesheet finds each attribute in two ways: by the name the bundled dictionary
// gives it (taken when the caller passes element-names="bundled") and by the tag at the end of
// its name (any dictionary). Both must give the page the stylesheet gave before lookups had two
// forms; that stylesheet is kept in tests/data/reference as the oracle.
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include <gtest/gtest.h>

#include "corpus_conversion.h"
#include "dcm/dcm_api.h"
#include "dictdb/lookup_callback.h"
#include "render/xslt_render.h"
#include "testsupport/scratch_dir.h"
#include "xmlconv/xml_converter.h"

namespace {

namespace fs = std::filesystem;
using tarvex::render::renderXmlFile;
using tarvex::render::StylesheetParams;
using namespace tarvex::render::testing;

const std::string kReference = RENDER_TEST_DATA "/reference/SRParser-before-lookups.xsl";
const StylesheetParams kBundledNames{{"element-names", "bundled"}};

std::string render(const std::string& xml, const std::string& xsl,
                   const StylesheetParams& params = {}) {
    const auto page = renderXmlFile(xml, xsl, corpusRenderLimits(), params);
    EXPECT_TRUE(page.ok) << page.errors;
    return page.html;
}

class LookupForms : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!fs::is_directory(corpusSrFolder())) {
            GTEST_SKIP() << "no corpus at " << corpusSrFolder();
        }
        ASSERT_TRUE(loadBundledDictionary());
    }
    tarvex::testing::ScratchDir scratch_;
};

TEST_P(LookupForms, BothFormsGiveThePageOfTheReference) {
    const std::string xml = scratch_.file("report.xml");
    if (!convertReport(corpusSrFolder() / GetParam(), xml, &tarvex::dictdb::DictLookupCallback)) {
        GTEST_SKIP() << "the toolkit does not read " << GetParam();
    }
    const std::string expected = render(xml, kReference);
    ASSERT_GT(expected.size(), 1000U);
    EXPECT_TRUE(render(xml, RENDER_STYLESHEET) == expected) << "by tag differs";
    EXPECT_TRUE(render(xml, RENDER_STYLESHEET, kBundledNames) == expected) << "by name differs";
}

// Names no dictionary gave: only the tag can find them.
TEST_P(LookupForms, UnnamedElementsGiveThePageOfTheReference) {
    const std::string xml = scratch_.file("unnamed.xml");
    if (!convertReport(corpusSrFolder() / GetParam(), xml, &unnamedLookup)) {
        GTEST_SKIP() << "the toolkit does not read " << GetParam();
    }
    EXPECT_TRUE(render(xml, RENDER_STYLESHEET) == render(xml, kReference));
}

INSTANTIATE_TEST_SUITE_P(SharedCorpus, LookupForms, ::testing::ValuesIn(corpusSrFiles()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             return testNameOf(param.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LookupForms);

// Every name the stylesheet looks up is the one the converter writes for that tag with the
// bundled dictionary: a name spelled otherwise would silently find nothing in "bundled" mode.
TEST(LookupNames, AreTheConvertersNamesUnderTheBundledDictionary) {
    ASSERT_TRUE(loadBundledDictionary());
    ASSERT_EQ(DCM_SetLookupCallback(&tarvex::dictdb::DictLookupCallback), 0);
    const std::string xsl = tarvex::testing::slurp(RENDER_STYLESHEET);
    std::map<uint32_t, std::set<std::string>> looked;
    const std::regex name(R"(\b([A-Za-z][A-Za-z0-9_.-]*_([0-9A-F]{8}))\b)");
    for (auto it = std::sregex_iterator(xsl.begin(), xsl.end(), name); it != std::sregex_iterator();
         ++it) {
        looked[static_cast<uint32_t>(std::stoul((*it)[2], nullptr, 16))].insert((*it)[1]);
    }
    ASSERT_GT(looked.size(), 40U);

    // One empty element per tag, implicit VR little endian, in tag order.
    std::string bytes;
    for (const auto& [tag, names] : looked) {
        const uint32_t fields[2] = {(tag >> 16) | ((tag & 0xFFFFu) << 16), 0};
        bytes.append(reinterpret_cast<const char*>(fields), sizeof fields);
    }
    DCMHandle list{DCM_KIND_NONE, nullptr};
    ASSERT_EQ(DCM_ReadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &list), 0);
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, BAD_CAST "r", nullptr);
    xmlDocSetRootElement(doc, root);
    char messages[DCMXMLCONV_MESSAGE_ROOM] = {};
    EXPECT_EQ(DCMXMLConv_ListToNode(&list, doc, root, "", messages, 2), 0) << messages;
    (void)DCM_DestroyElemList(&list);

    std::map<uint32_t, std::string> written;
    for (xmlNodePtr n = root->children; n != nullptr; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            const std::string element = reinterpret_cast<const char*>(n->name);
            written[static_cast<uint32_t>(
                std::stoul(element.substr(element.size() - 8), nullptr, 16))] = element;
        }
    }
    xmlFreeDoc(doc);
    for (const auto& [tag, names] : looked) {
        for (const std::string& n : names) {
            EXPECT_EQ(n, written[tag]) << "the stylesheet looks for " << n;
        }
    }
}

}  // namespace
