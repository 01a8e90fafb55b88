/*
 * Tests buildOutline, flatten, label and expandDepth. outlineOf reads a file whole and builds its
 * outline. The tests compare anchors and labels against a fixture, apply an item limit, fold a
 * hand-built tree and check every counted corpus report. items leaves out the root entry, so the
 * fixture's seven flattened entries give six items.
 */
#include "documents/content_outline.h"

#include <fstream>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "dcm/dataset_view.h"
#include "instances/list_handle.h"
#include "test_data.h"
#include "testsupport/shared_dir.h"

namespace tarvex::documents {
namespace {

namespace fs = std::filesystem;

// The outline of a file (read whole); fails the test when it does not read.
ContentOutline outlineOf(const fs::path& path) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only fit functions returning void.
    // An unreadable file gives an empty outline, so the caller's checks fail instead of
    // dereferencing a null view.
    instances::ListHandle list;
    const DCMStatus status = DCM_ReadFile(path.c_str(), list.get());
    EXPECT_EQ(status, 0) << path;
    const auto set = dcm::DataSetView::FromHandle(list.get());
    EXPECT_TRUE(set) << path;
    return set ? buildOutline(*set) : ContentOutline{};
}

TEST(Outline, FixtureReportReadsAsItsTree) {
    const ContentOutline outline = outlineOf(testing::fixture("report.dcm"));
    EXPECT_FALSE(outline.truncated);
    EXPECT_EQ(outline.items, 6u);
    std::vector<std::pair<std::string, std::string>> shown;
    for (const OutlineEntry* e : flatten(outline)) {
        shown.emplace_back(e->anchor(), e->label());
    }
    const std::vector<std::pair<std::string, std::string>> expected{
        {"item-1", "Imaging Report"},
        {"item-1.1", "Findings"},
        {"item-1.1.1", "Length 12.3 mm"},
        {"item-1.1.2", "Finding: No change since the last study."},
        {"item-1.1.3", "Finding Site: Lung"},
        {"item-1.2", "Key Images"},
        {"item-1.2.1", "Source image: image"},
    };
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(outline.root.children[0].children[2].relationship, "HAS CONCEPT MOD");
    // Six entries in all: everything fits, so everything is unfolded.
    EXPECT_EQ(expandDepth(outline), 2);
}

TEST(Outline, LabelNamesTheItemAndItsValue) {
    OutlineEntry entry;
    entry.name = "Finding";
    entry.valueType = "TEXT";
    entry.value = "short";
    EXPECT_EQ(entry.label(), "Finding: short");
    entry.valueType = "CONTAINER";
    entry.value.clear();
    entry.name.clear();
    // With no name and no value, the label falls back to the value type alone.
    EXPECT_EQ(entry.label(), "CONTAINER");
}

TEST(Outline, ItemLimitKeepsTheOutlineBounded) {
    const ContentOutline outline = [] {
        instances::ListHandle list;
        EXPECT_EQ(DCM_ReadFile(testing::fixture("report.dcm").c_str(), list.get()), 0);
        // The list handle is destroyed once the lambda returns, so the outline must hold what it
        // needs on its own.
        return buildOutline(*dcm::DataSetView::FromHandle(list.get()), 3);
    }();
    EXPECT_TRUE(outline.truncated);
    EXPECT_EQ(outline.items, 3u);
}

TEST(Outline, ExpandDepthStopsWhereTheOutlineGrowsTooLong) {
    ContentOutline outline;
    outline.root.path = "1";
    for (int i = 0; i < 10; ++i) {
        OutlineEntry& section = outline.root.children.emplace_back();
        for (int j = 0; j < 20; ++j) {
            section.children.emplace_back();
        }
    }
    // Depth 1 shows the root plus 10 sections, 11 entries within 60. Depth 2 would show 211, which
    // is over 60.
    EXPECT_EQ(expandDepth(outline, 60), 1);    // 10 sections shown, their 200 items folded
    EXPECT_EQ(expandDepth(outline, 1000), 2);  // all of it fits
}

// Every report of the corpus that DCMTK reads: as many outline entries as it counts content
// items, and unique anchors.
TEST(Outline, CorpusReportsHaveEveryContentItem) {
    TARVEX_REQUIRE_SHARED(manifest, "corpus/MANIFEST.tsv");
    std::ifstream in(manifest);
    std::string line;
    const std::regex counted(R"(content items: (\d+))");
    int checked = 0;
    while (std::getline(in, line)) {
        if (!line.starts_with("sr/")) {
            continue;
        }
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Splits on tabs; the text after the last tab is pushed after the loop, so k tabs give k +
        // 1 fields.
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
            fields.push_back(line.substr(start, tab - start));
        }
        fields.push_back(line.substr(start));
        std::smatch match;
        if (fields.size() < 11 || fields[9] != "yes" || !std::regex_search(fields[10], match, counted)) {
            continue;
        }
        const ContentOutline outline = outlineOf(manifest.parent_path() / fields[0]);
        // The manifest's count includes the root item, which items leaves out, hence the + 1.
        EXPECT_EQ(outline.items + 1, std::stoul(match[1])) << fields[0];
        std::map<std::string, int> anchors;
        for (const OutlineEntry* e : flatten(outline)) {
            EXPECT_EQ(++anchors[e->anchor()], 1) << fields[0] << " " << e->anchor();
        }
        ++checked;
    }
    // More than 40 reports must have been checked, so a manifest whose columns no longer match
    // fails instead of passing with nothing checked.
    EXPECT_GT(checked, 40);
}

}  // namespace
}  // namespace tarvex::documents
