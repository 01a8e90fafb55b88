// Real files through the toolkit's reader and the converter: the XML parses
// back with one element per data element, texts in the files' character
// sets match pydicom's, and big-endian data sets show their real numbers.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include "test_lists.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/shared_dir.h"
#include "xmlconv/xml_converter.h"

namespace xmlconv::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = tarvex::testing::sharedDir() / "corpus";

struct DocFree {
    void operator()(xmlDocPtr d) const noexcept { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

std::string nodeName(xmlNodePtr n) {
    return reinterpret_cast<const char*>(n->name);
}

// Element path -> text, paths written as the expected table writes them.
void collect(xmlNodePtr parent, const std::string& prefix, std::map<std::string, std::string>& out,
             std::size_t& count) {
    for (xmlNodePtr n = parent->children; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) {
            continue;
        }
        ++count;
        const std::string name = nodeName(n);
        const std::string tag = name.size() >= 8 ? name.substr(name.size() - 8) : name;
        std::size_t item = 0;
        bool isSequence = false;
        for (xmlNodePtr c = n->children; c != nullptr; c = c->next) {
            if (c->type == XML_ELEMENT_NODE && nodeName(c) == "Item") {
                isSequence = true;
                collect(c, prefix + tag + "[" + std::to_string(item++) + "]/", out, count);
            }
        }
        if (!isSequence) {
            xmlChar* text = xmlNodeGetContent(n);
            out[prefix + tag] = text != nullptr ? reinterpret_cast<const char*>(text) : "";
            xmlFree(text);
        }
    }
}

struct Result {
    bool read = false;
    std::size_t listElements = 0;
    std::size_t xmlElements = 0;
    std::map<std::string, std::string> texts;
    std::string xml;
};

Result convertFile(const fs::path& file) {
    Result r;
    DCMHandle list{DCM_KIND_NONE, nullptr};
    if (DCM_ReadFile(file.c_str(), &list) != 0) {
        if (list.object != nullptr) {
            EXPECT_EQ(DCM_DestroyElemList(&list), 0);  // a file that ends early: not compared
        }
        return r;
    }
    r.read = true;
    r.listElements = snapshot(&list).size();
    const std::string out = tempPath(file.filename().string() + ".xml");
    char messages[DCMXMLCONV_MESSAGE_ROOM] = "";
    EXPECT_EQ(DCMXMLConv_ListToFile(&list, out.c_str(), messages, 2), 0) << messages;
    EXPECT_EQ(DCM_DestroyElemList(&list), 0);
    r.xml = readFile(out);
    Doc doc(xmlReadFile(out.c_str(), nullptr, XML_PARSE_HUGE | XML_PARSE_NONET));
    EXPECT_TRUE(doc) << "not well-formed: " << out;
    if (doc) {
        collect(xmlDocGetRootElement(doc.get()), "", r.texts, r.xmlElements);
    }
    fs::remove(out);
    return r;
}

class CorpusTest : public ::testing::Test {
protected:
    void SetUp() override {
        TARVEX_REQUIRE_SHARED(manifest, "corpus/MANIFEST.tsv");
        registerTestDictionary();
        useBundledDictionary(true);
    }
    void TearDown() override {
        useBundledDictionary(false);
        removeTempFiles();
    }
};

TEST_F(CorpusTest, EveryReadableFileGivesParsableXmlWithOneElementPerDataElement) {
    std::vector<fs::path> files;
    for (const char* dir : {"sr", "other"}) {
        for (const auto& e : fs::directory_iterator(kCorpus / dir)) {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::size_t converted = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        const Result r = convertFile(f);
        if (!r.read) {
            continue;
        }
        ++converted;
        EXPECT_EQ(r.xmlElements, r.listElements);
    }
    EXPECT_GE(converted, files.size() * 3 / 4) << "the reader accepted too few corpus files";
}

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Trailing padding and empty trailing person-name groups are not compared.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '=')) {
        s.pop_back();
    }
    return s;
}

TEST_F(CorpusTest, TextsInTheirCharacterSetsMatchPydicom) {
    std::ifstream table(std::string(TARVEX_SOURCE_DIR) +
                        "/xmlconv/tests/data/charset_expected.tsv");
    ASSERT_TRUE(table) << "expected table missing";
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> rows;
    std::string line;
    while (std::getline(table, line)) {
        const std::size_t a = line.find('\t');
        const std::size_t b = line.find('\t', a + 1);
        ASSERT_NE(b, std::string::npos) << line;
        rows[line.substr(0, a)].emplace_back(line.substr(a + 1, b - a - 1),
                                             unescape(line.substr(b + 1)));
    }
    ASSERT_GT(rows.size(), 5u);
    for (const auto& [file, expected] : rows) {
        SCOPED_TRACE(file);
        const Result r = convertFile(kCorpus / file);
        ASSERT_TRUE(r.read);
        for (const auto& [path, text] : expected) {
            const auto it = r.texts.find(path);
            ASSERT_NE(it, r.texts.end()) << path;
            EXPECT_EQ(trimmed(it->second), trimmed(text)) << path;
        }
    }
}

TEST_F(CorpusTest, BigEndianFileShowsTheNumbersDcmdumpShows) {
    const Result r = convertFile(
        kCorpus / "other/fo-dicom__GH177_D_CLUNIE_CT1_IVRLE_BigEndian_undefined_length.dcm");
    ASSERT_TRUE(r.read);
    const std::map<std::string, std::string> expected = {
        {"00280010", "512"},
        {"00280120", "63536"},
        {"0019102C", "10431"},
        {"000910E7", "973283917"},
        {"00231070", "862399761.111079"},
        // dcmdump prints -77.204063; this is the shortest decimal that reads back as that float.
        {"00271041", "-77.20406"},
        {"00280030", "0.661468\\0.661468 "},
    };
    for (const auto& [path, text] : expected) {
        const auto it = r.texts.find(path);
        ASSERT_NE(it, r.texts.end()) << path;
        EXPECT_EQ(it->second, text) << path;
    }
}

// The XML without the meta group's lines: writing a file names our implementation
// and the new transfer syntax there, and nothing else may differ.
std::string withoutMetaLines(const std::string& xml) {
    std::string out;
    std::size_t at = 0;
    while (at < xml.size()) {
        std::size_t end = xml.find('\n', at);
        end = end == std::string::npos ? xml.size() : end + 1;
        const std::string_view line(xml.data() + at, end - at);
        if (line.find("_0002") == std::string_view::npos) {
            out.append(line);
        }
        at = end;
    }
    return out;
}

// Each explicit VR little-endian SR written again in explicit VR big endian
// converts to the same XML as the file as it came: numbers, sequences and texts
// do not depend on the byte order. (An implicit VR file is left out: written
// explicitly, its unknown elements become stated UN values, which the XML shows.)
TEST_F(CorpusTest, BigEndianTwinOfEverySrConvertsLikeTheOriginal) {
    const tarvex::testing::ScratchDir scratch;
    ASSERT_FALSE(scratch.path().empty());
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(kCorpus / "sr")) {
        files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::size_t compared = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        DCMHandle list{DCM_KIND_NONE, nullptr};
        if (DCM_ReadFile(f.c_str(), &list) != 0) {
            if (list.object != nullptr) {
                EXPECT_EQ(DCM_DestroyElemList(&list), 0);
            }
            continue;
        }
        const fs::path twin = scratch / (f.filename().string() + ".be.dcm");
        const DCMStatus written = DCM_WriteFile(twin.c_str(), &list, "1.2.840.10008.1.2.2");
        EXPECT_EQ(DCM_DestroyElemList(&list), 0);
        if (written != 0) {
            continue;  // a DICOMDIR is written in explicit VR little endian only
        }
        const Result original = convertFile(f);
        ASSERT_TRUE(original.read);
        if (original.xml.find(">1.2.840.10008.1.2.1<") == std::string::npos) {
            continue;
        }
        const Result big = convertFile(twin);
        ASSERT_TRUE(big.read);
        ASSERT_NE(big.xml.find("1.2.840.10008.1.2.2<"), std::string::npos);
        EXPECT_TRUE(withoutMetaLines(big.xml) == withoutMetaLines(original.xml));
        ++compared;
    }
    EXPECT_GE(compared, files.size() / 2) << "too few explicit VR little-endian SRs compared";
}

}  // namespace
}  // namespace xmlconv::testing
