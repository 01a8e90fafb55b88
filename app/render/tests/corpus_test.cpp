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

// Runs a command and returns its standard output and exit status.
std::pair<std::string, int> run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {out, -1};
    }
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), n);
    }
    return {out, ::pclose(pipe)};
}

std::string quoted(const fs::path& path) {
    std::string out(1, '\'');
    out.append(path.string());
    out.push_back('\'');
    return out;
}

// One content item line of dsrdump: <rel TYPE:(code,scheme,"name")=value>
struct OracleItem {
    std::string valueType;
    std::string conceptName;
    std::string value;  // text, code meaning or number; empty for other types
};

// The text between the first '"' after `from` and the '"' that closes it (dsrdump does not
// escape quotes; the closing one is followed by `closer`).
std::string quotedPart(const std::string& line, std::size_t from, const std::string& closer,
                       std::size_t* end) {
    const std::size_t open = line.find('"', from);
    if (open == std::string::npos) {
        return {};
    }
    std::size_t close = line.find('"', open + 1);
    while (close != std::string::npos && line.compare(close + 1, closer.size(), closer) != 0) {
        close = line.find('"', close + 1);
    }
    if (close == std::string::npos) {
        return {};
    }
    *end = close + 1;
    return line.substr(open + 1, close - open - 1);
}

std::vector<OracleItem> parseDump(const std::string& dump) {
    // Join continuation lines (text values with line breaks) to their item line.
    std::vector<std::string> records;
    std::size_t start = 0;
    while (start < dump.size()) {
        std::size_t end = dump.find('\n', start);
        if (end == std::string::npos) {
            end = dump.size();
        }
        const std::string line = dump.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line[first] == '<') {
            records.push_back(line.substr(first));
        } else if (!records.empty() && records.back().back() != '>') {
            records.back() += "\n" + line;
        }
        start = end + 1;
    }
    std::vector<OracleItem> items;
    for (const std::string& record : records) {
        const std::size_t colon = record.find(":(");
        if (colon == std::string::npos) {
            continue;
        }
        const std::size_t space = record.rfind(' ', colon);
        const std::size_t typeStart = space == std::string::npos ? 1 : space + 1;
        OracleItem item;
        item.valueType = record.substr(typeStart, colon - typeStart);
        std::size_t end = 0;
        item.conceptName = quotedPart(record, colon, ")", &end);
        if (item.conceptName.empty() || end + 2 > record.size() || record[end + 1] != '=') {
            items.push_back(item);
            continue;
        }
        const std::size_t value = end + 2;
        if (item.valueType == "TEXT") {
            const std::size_t close = record.rfind("\">");
            if (record[value] == '"' && close != std::string::npos && close > value) {
                item.value = record.substr(value + 1, close - value - 1);
            }
        } else if (item.valueType == "NUM") {
            item.value = quotedPart(record, value, " ", &end);
        } else if (item.valueType == "CODE") {
            item.value = quotedPart(record, value, ")>", &end);
        }
        items.push_back(item);
    }
    return items;
}

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// dsrdump prints line breaks inside values as the two characters "\r" and "\n".
std::string unescapeLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
            out.push_back(' ');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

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
        if (!fs::is_directory(kCorpus)) {
            GTEST_SKIP() << "no corpus at " << kCorpus;
        }
        ASSERT_TRUE(tarvex::render::testing::loadBundledDictionary())
            << "bundled dictionary did not load";
        dir_ = fs::temp_directory_path() / ("render_corpus_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Reads and converts the file; the XML path, or empty when the toolkit refuses the file.
    std::string convert(const fs::path& dicom, DCMLookupCallback callback) {
        const std::string xml = (dir_ / (dicom.filename().string() + ".xml")).string();
        return convertReport(dicom, xml, callback) ? xml : std::string();
    }

    fs::path dir_;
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

    auto [dump, status] = run("dsrdump +U8 +Pl -q " + quoted(dicom) + " 2>/dev/null");
    if (status != 0) {
        std::tie(dump, status) =
            run("dsrdump +U8 +Pl -q -Er -Ev -Ec -Ee " + quoted(dicom) + " 2>/dev/null");
    }
    // Where DCMTK cannot convert the character set to UTF-8 (an ISO 2022 set, a byte that is
    // not in the declared set), its values stay in the file's bytes: only ASCII ones compare.
    bool asciiOnly = false;
    if (status != 0) {
        std::tie(dump, status) =
            run("dsrdump +Pl -q -Er -Ev -Ec -Ee " + quoted(dicom) + " 2>/dev/null");
        asciiOnly = true;
    }
    if (status == 127 * 256 || (status != 0 && dump.empty())) {
        GTEST_SKIP() << "dsrdump is not installed or does not read " << GetParam() << " (status "
                     << status << ")";
    }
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

}  // namespace
