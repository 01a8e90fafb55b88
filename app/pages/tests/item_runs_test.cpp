// Runs of root content items: cut by size, never between a by-reference item and its target.
#include "item_runs.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bundled_dictionary.h"
#include "dcm/dcm_api.h"

namespace {

using tarvex::pages::planRuns;
using tarvex::pages::RunPlan;

class ItemRuns : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tarvex::pages::testing::useBundledDictionary());
        // by_reference.dcm: root items 1 observer, 2 First (3 content items), 3 Second -> 5,
        // 4 Third -> 2, 5 Fourth, 6 Fifth -> 6; 15 content items below the root.
        ASSERT_EQ(DCM_ReadFile(PAGES_TEST_DATA "/by_reference.dcm", &list_), 0);
    }
    void TearDown() override {
        if (list_.object != nullptr) {
            EXPECT_EQ(DCM_DestroyElemList(&list_), 0);
        }
    }

    static std::vector<std::pair<std::size_t, std::size_t>> runsOf(const RunPlan& plan) {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        for (const auto& run : plan.runs) {
            out.emplace_back(run.first, run.count);
        }
        return out;
    }

    DCMHandle list_{DCM_KIND_NONE, nullptr};
};

TEST_F(ItemRuns, NoRunCutsBetweenAReferenceAndItsTarget) {
    const struct {
        std::size_t first;
        std::size_t later;
        std::vector<std::pair<std::size_t, std::size_t>> runs;
    } table[] = {
        // One item a run wherever references allow: 2..5 hold each other's targets.
        {1, 1, {{0, 1}, {1, 4}, {5, 1}}},
        // Runs of at least 4 content items.
        {4, 4, {{0, 5}, {5, 1}}},
        // Everything in one run.
        {100, 100, {{0, 6}}},
    };
    for (const auto& row : table) {
        const RunPlan plan = planRuns(&list_, row.first, row.later);
        EXPECT_EQ(plan.contentItems, 15U);
        EXPECT_FALSE(plan.mustBeWhole);
        EXPECT_EQ(runsOf(plan), row.runs) << row.first << "/" << row.later;
    }
}

// Measurement groups count at content levels 1 to 3, as the stylesheet's table finds them; a
// code value whose padding the conversion may or may not keep leaves it unsure.
TEST(MeasurementGroups, FoundAtTheLevelsOfTheTable) {
    ASSERT_TRUE(tarvex::pages::testing::useBundledDictionary());
    using tarvex::pages::Presence;
    const struct {
        const char* file;
        Presence groups;
    } table[] = {
        {"by_reference.dcm", Presence::None},
        {"late_group.dcm", Presence::Some},    // level 2 of the last section
        {"deep_group.dcm", Presence::None},    // level 4 only
        {"padded_group.dcm", Presence::Unsure},  // "125007  "
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.file);
        DCMHandle list{DCM_KIND_NONE, nullptr};
        ASSERT_EQ(DCM_ReadFile((std::string(PAGES_TEST_DATA) + "/" + row.file).c_str(), &list), 0);
        EXPECT_EQ(planRuns(&list, 1, 1).measurementGroups, row.groups);
        EXPECT_EQ(DCM_DestroyElemList(&list), 0);
    }
}

TEST_F(ItemRuns, NothingToCutWithoutAContentSequence) {
    DCMHandle empty{DCM_KIND_NONE, nullptr};
    ASSERT_EQ(DCM_CreateElemList(&empty), 0);
    const RunPlan plan = planRuns(&empty, 1, 1);
    EXPECT_EQ(plan.contentItems, 0U);
    EXPECT_TRUE(plan.runs.empty());
    EXPECT_EQ(DCM_DestroyElemList(&empty), 0);
    const DCMHandle none{DCM_KIND_NONE, nullptr};
    EXPECT_TRUE(planRuns(&none, 1, 1).runs.empty());
}

}  // namespace
