/*
 * Tests compareOutlines on outlines built from report fixtures and on hand-made outlines. The
 * tests check that items are matched by content rather than by position, that each change carries
 * the paths and labels on both sides, and that an outline compared with itself yields no changes.
 */
#include "documents/content_diff.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "dcm/dataset_view.h"
#include "instances/list_handle.h"
#include "test_data.h"
#include "testsupport/shared_dir.h"

namespace tarvex::documents {
namespace {

namespace fs = std::filesystem;
using Kind = ContentChange::Kind;

ContentOutline outlineOf(const fs::path& path) {
    instances::ListHandle list;
    const DCMStatus status = DCM_ReadFile(path.c_str(), list.get());
    // Any other read status fails the test, but an outline is still returned; when there is no
    // data set, the outline is empty.
    EXPECT_TRUE(status == 0 || status == 1118) << path;
    const auto set = dcm::DataSetView::FromHandle(list.get());
    return set ? buildOutline(*set) : ContentOutline{};
}

OutlineEntry item(std::string path, std::string type, std::string name, std::string value = "") {
    OutlineEntry e;
    e.path = std::move(path);
    e.valueType = std::move(type);
    e.name = std::move(name);
    e.value = std::move(value);
    return e;
}

// The two fixtures differ in one measurement at path 1.1.1 in both. before and after are NUM-style
// labels: name, space, value.
TEST(Compare, OneChangedMeasurementIsExactlyOneChange) {
    const auto changes = compareOutlines(outlineOf(testing::fixture("report.dcm")),
                                         outlineOf(testing::fixture("report_changed.dcm")));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, Kind::Changed);
    EXPECT_EQ(changes[0].olderPath, "1.1.1");
    EXPECT_EQ(changes[0].newerPath, "1.1.1");
    EXPECT_EQ(changes[0].before, "Length 12.3 mm");
    EXPECT_EQ(changes[0].after, "Length 12.8 mm");
}

TEST(Compare, AnInsertedItemDoesNotShiftTheRest) {
    ContentOutline older;
    older.root = item("1", "CONTAINER", "Report");
    older.root.children = {item("1.1", "NUM", "A", "1 mm"), item("1.2", "NUM", "B", "2 mm"),
                           item("1.3", "TEXT", "C", "c")};
    // Copies the root, then replaces its children.
    ContentOutline newer = older;
    newer.root.children = {item("1.1", "NUM", "A", "1 mm"), item("1.2", "CODE", "New", "x"),
                           item("1.3", "NUM", "B", "2 mm"), item("1.4", "TEXT", "C", "changed")};
    const auto changes = compareOutlines(older, newer);
    // B moves from 1.2 to 1.3 but keeps its content, so it is not reported. Only the inserted item
    // and C's new text are.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].kind, Kind::Added);
    EXPECT_EQ(changes[0].newerPath, "1.2");
    EXPECT_EQ(changes[1].kind, Kind::Changed);
    EXPECT_EQ(changes[1].olderPath, "1.3");
    EXPECT_EQ(changes[1].newerPath, "1.4");

    // And the other way round: the item is removed, where it stood.
    const auto back = compareOutlines(newer, older);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].kind, Kind::Removed);
    EXPECT_EQ(back[0].olderPath, "1.2");
    EXPECT_EQ(back[0].before, "New: x");
}

TEST(Compare, EveryCorpusReportEqualsItself) {
    TARVEX_REQUIRE_SHARED(folder, "corpus/sr");
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const ContentOutline outline = outlineOf(entry.path());
        EXPECT_TRUE(compareOutlines(outline, outline).empty()) << entry.path();
        ++compared;
    }
    // Requiring more than 40 files keeps an empty or nearly empty corpus folder from passing.
    EXPECT_GT(compared, 40);
}

}  // namespace
}  // namespace tarvex::documents
