#include "reportimages/report_items.h"

#include <ostream>

#include <gtest/gtest.h>

#include "dcm/dataset_view.h"
#include "instances/list_handle.h"
#include "report_folder.h"

namespace tarvex::reportimages {
namespace {

ReportContent contentOf(const std::string& fixture) {
    instances::ListHandle list;
    EXPECT_EQ(DCM_ReadFile(testing::reportFixture(fixture).c_str(), list.get()), 0) << fixture;
    const auto view = dcm::DataSetView::FromHandle(list.get());
    return view ? collectPictureItems(*view) : ReportContent{};
}

struct ItemExpected {
    const char* path;
    ItemKind kind;
    const char* label;
    std::string uid;  // Image and Region; empty for Region3D
    std::vector<uint32_t> frames;
    const char* problem;  // a part of it, or "" for none
};

struct ReportCase {
    const char* name;
    const char* fixture;
    bool keyObjects;
    std::vector<ItemExpected> items;
    std::vector<std::string> named;
};

void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.name;
}

const ReportCase kReports[] = {
    {"every_2d_graphic",
     "graphics.dcm",
     false,
     {
         {"1.1.1", ItemKind::Image, "Illustration", testing::kCtUid, {}, ""},
         {"1.2.1.1.1", ItemKind::Region, "Target point", testing::kCtUid, {}, ""},
         {"1.2.1.2.1", ItemKind::Region, "Calcifications", testing::kCtUid, {}, ""},
         {"1.2.1.3.1", ItemKind::Region, "Length", testing::kCtUid, {}, ""},
         {"1.2.1.4.1", ItemKind::Region, "Area outline", testing::kCtUid, {}, ""},
         {"1.2.1.5.1", ItemKind::Region, "Lesion circle", testing::kCtUid, {}, ""},
         {"1.2.1.6.1", ItemKind::Region, "Lesion ellipse", testing::kCtUid, {}, ""},
         // Its SELECTED FROM image is item 1.1.1, named by reference.
         {"1.2.1.7.1", ItemKind::Region, "Referenced length", testing::kCtUid, {}, ""},
     },
     {testing::kCtUid}},
    {"frames_listed_or_not",
     "multiframe.dcm",
     false,
     {
         {"1.1.1", ItemKind::Image, "", testing::kMultiframeUid, {2, 5}, ""},
         {"1.1.2", ItemKind::Image, "", testing::kEmriUid, {}, ""},
         {"1.2.1.1", ItemKind::Region, "Frame five length", testing::kMultiframeUid, {5}, ""},
     },
     {testing::kMultiframeUid, testing::kEmriUid}},
    {"regions_in_patient_coordinates",
     "regions3d.dcm",
     false,
     {
         {"1.1.1.1.1", ItemKind::Region3D, "Planar area", "", {}, ""},
         {"1.1.1.2.1", ItemKind::Region3D, "Near plane area", "", {}, ""},
         {"1.1.1.3.1", ItemKind::Region3D, "Oblique ellipse", "", {}, ""},
         {"1.1.1.4.1", ItemKind::Region3D, "Between slices", "", {}, ""},
     },
     {testing::kCtUid, testing::kMrUid}},
    {"key_object_selection",
     "kos.dcm",
     true,
     {
         {"1.1", ItemKind::Image, "", testing::kCtUid, {}, ""},
         {"1.2", ItemKind::Image, "", testing::kMrUid, {}, ""},
         {"1.3", ItemKind::Image, "", testing::kMultiframeUid, {3}, ""},
     },
     {testing::kCtUid, testing::kMrUid, testing::kMultiframeUid}},
    {"bad_regions_named_with_their_fault",
     "bad.dcm",
     false,
     {
         {"1.1.1.1.1", ItemKind::Region, "Short ellipse", testing::kCtUid, {}, ""},
         {"1.1.1.2.1", ItemKind::Region, "Not a number", testing::kCtUid, {}, ""},
         {"1.1.1.3.1", ItemKind::Region, "Far away", testing::kCtUid, {}, ""},
         {"1.1.1.4.1", ItemKind::Region, "Past the last frame", testing::kCtUid, {7}, ""},
         {"1.1.1.5.1", ItemKind::Region, "No image", "", {}, "names no image"},
     },
     {testing::kCtUid}},
};

class ReportItemsTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportItemsTest, FindsEachPictureWithItsPathLabelAndImage) {
    const ReportCase& c = GetParam();
    const ReportContent content = contentOf(c.fixture);
    EXPECT_EQ(content.keyObjectSelection, c.keyObjects);
    ASSERT_EQ(content.items.size(), c.items.size());
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        const ItemExpected& e = c.items[i];
        const PictureItem& item = content.items[i];
        SCOPED_TRACE(e.path);
        EXPECT_EQ(item.path, e.path);
        EXPECT_EQ(item.kind, e.kind);
        EXPECT_EQ(item.label, e.label);
        EXPECT_EQ(item.image ? item.image->sopInstanceUid : std::string(), e.uid);
        if (item.image) {
            EXPECT_EQ(item.image->frames, e.frames);
        }
        if (*e.problem == '\0') {
            EXPECT_EQ(item.problem, "");
        } else {
            EXPECT_NE(item.problem.find(e.problem), std::string::npos) << item.problem;
        }
        EXPECT_EQ(content.item(e.path), &item);
    }
    std::vector<std::string> named;
    for (const ImageReference& ref : content.namedImages) {
        named.push_back(ref.sopInstanceUid);
    }
    EXPECT_EQ(named, c.named);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReportItemsTest, ::testing::ValuesIn(kReports),
                         [](const ::testing::TestParamInfo<ReportCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(ReportItems, RegionsCarryTheirGraphicAndFrameOfReference) {
    const ReportContent flat = contentOf("graphics.dcm");
    const PictureItem* ellipse = flat.item("1.2.1.6.1");
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(ellipse->graphicType, GraphicType::Ellipse);
    EXPECT_EQ(ellipse->graphicData,
              (std::vector<double>{200, 400, 300, 400, 250, 380, 250, 420}));

    const ReportContent deep = contentOf("regions3d.dcm");
    const PictureItem* polygon = deep.item("1.1.1.1.1");
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->graphicType, GraphicType::Polygon);
    EXPECT_EQ(polygon->graphicData.size(), 12u);
    EXPECT_EQ(polygon->frameOfReferenceUid, "1.3.6.1.4.1.5962.1.4.1.1.20040826185059.5457");
}

TEST(ReportItems, ReportWithoutPicturesHasNoItems) {
    if (!testing::haveCorpus()) {
        GTEST_SKIP() << "no shared corpus";
    }
    const auto dose = std::filesystem::path(TARVEX_SHARED_DIR) / "corpus" / "sr" / "openrem__CT-RDSR-GEPixelMed.dcm";
    ASSERT_TRUE(std::filesystem::exists(dose));
    instances::ListHandle list;
    ASSERT_EQ(DCM_ReadFile(dose.c_str(), list.get()), 0);
    EXPECT_TRUE(collectPictureItems(*dcm::DataSetView::FromHandle(list.get())).items.empty());
}

}  // namespace
}  // namespace tarvex::reportimages
