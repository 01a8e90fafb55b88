/*
 * Checks readInstanceHeader against a table of files, taken from module fixtures and an optional
 * shared corpus. For each it compares the instance UID, rows, columns, frame count and per-frame
 * planes within tolerances. Further tests check that a non-DICOM file gives a reason, and that a
 * file cut inside its pixel data keeps its header. mayBeDicom is checked on the first bytes of
 * files. Both tables run as parameterized suites named after each case.
 */
#include "instances/instance_header.h"

#include <cmath>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

#include "instances/folder_scan.h"
#include "test_data.h"
#include "testsupport/bundled_dictionary.h"
#include "testsupport/scratch_dir.h"

namespace tarvex::instances {
namespace {

// AddGlobalTestEnvironment takes ownership and runs the environment's SetUp before any test;
// storing its result makes the call happen during static initialization.
[[maybe_unused]] const auto* const kDictionary =
    ::testing::AddGlobalTestEnvironment(new tarvex::testing::BundledDictionary);

struct PlaneExpected {
    Vector3 position;
    Vector3 rowDirection;
    Vector3 columnDirection;
    double rowSpacing;
    double columnSpacing;
    double thickness;
};

// One file's expected header. planes is 1 when one plane serves every frame, the frame count when
// each frame has its own, and 0 without geometry; first is checked against plane 0 and
// lastPosition against the last frame.
struct HeaderCase {
    const char* name;
    bool inCorpus;  // else a fixture of this module
    const char* file;
    const char* uid;
    uint32_t rows;
    uint32_t columns;
    uint32_t frames;
    std::size_t planes;
    std::optional<PlaneExpected> first;
    std::optional<Vector3> lastPosition;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.name;
}

// The file's row direction has a length of about 0.99999997, so dividing by it makes the expected
// row direction the unit vector the reader should return.
const double kMr2RowLength = std::sqrt(0.569486 * 0.569486 + 0.822001 * 0.822001);

// Values read with pydicom from the same files.
const HeaderCase kHeaderCases[] = {
    {"classic_plane", false, "tiny_ct.dcm", "2.25.100000000000000000000000000000001", 8, 8, 1, 1,
     PlaneExpected{{-10, -20, 30}, {1, 0, 0}, {0, 1, 0}, 0.5, 0.25, 2.0}, std::nullopt},
    {"enhanced_per_frame_positions", false, "tiny_enhanced.dcm",
     "2.25.100000000000000000000000000000002", 4, 4, 3, 3,
     PlaneExpected{{0, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1.0, 1.0, 3.0}, Vector3{8, 0, 0}},
    {"implicit_without_meta_no_plane", false, "tiny_implicit.dcm",
     "2.25.100000000000000000000000000000003", 8, 8, 1, 0, std::nullopt, std::nullopt},
    {"oblique_mr_unit_directions", true, "pydicom-data__MR2_J2KI.dcm",
     "1.3.6.1.4.1.5962.1.1.5.1.3.20040826185059.5457", 1024, 1024, 1, 1,
     PlaneExpected{{-180.058222, -97.147766, 112.827990},
                   {0.569486 / kMr2RowLength, 0.822001 / kMr2RowLength, 0},
                   {0, 0, -1},
                   0.195313,
                   0.195313,
                   6.0},
     std::nullopt},
    {"segmentation_functional_groups", true, "pydicom-data__liver_expb.dcm",
     "1.2.276.0.7230010.3.1.4.0.42154.1458337731.665796", 512, 512, 3, 3,
     PlaneExpected{{-235.2, -226.8, -128.69}, {1, 0, 0}, {0, 1, 0}, 0.810547, 0.810547, 1.0},
     Vector3{-235.2, -226.8, -126.69}},
    {"enhanced_mr_without_geometry", true, "pydicom-data__emri_small_RLE.dcm",
     "1.2.826.0.1.3680043.2.1143.6455556726214900995651753669640998622", 64, 64, 10, 0,
     std::nullopt, std::nullopt},
};

// Each component must lie within 1e-6 of the expected value; a failure names the vector and the
// component index.
void expectNear(const Vector3& actual, const Vector3& expected, const char* what) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << " [" << i << "]";
    }
}

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, ReadsIdentitySizeAndPlanes) {
    const HeaderCase& c = GetParam();
    // The path is formed before the skip check, but only corpus cases may be skipped; a missing
    // fixture fails at the assertion below.
    std::filesystem::path path = c.inCorpus ? testing::corpusImages() / c.file
                                            : testing::fixture(c.file);
    if (c.inCorpus && !std::filesystem::exists(testing::corpusImages())) {
        GTEST_SKIP() << "no shared corpus at " << testing::corpusImages();
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path;

    const HeaderRead read = readInstanceHeader(path.string());
    // On failure the reader's reason is printed with the assertion.
    ASSERT_TRUE(read.header) << read.error;
    const InstanceHeader& h = *read.header;
    EXPECT_EQ(h.sopInstanceUid, c.uid);
    EXPECT_EQ(h.rows, c.rows);
    EXPECT_EQ(h.columns, c.columns);
    EXPECT_EQ(h.frames, c.frames);
    EXPECT_TRUE(h.hasPixelData);
    ASSERT_EQ(h.planes.size(), c.planes);
    if (c.first) {
        const FramePlane* p = h.plane(0);
        ASSERT_NE(p, nullptr);
        expectNear(p->position, c.first->position, "position");
        expectNear(p->rowDirection, c.first->rowDirection, "row direction");
        expectNear(p->columnDirection, c.first->columnDirection, "column direction");
        EXPECT_NEAR(p->rowSpacing, c.first->rowSpacing, 1e-9);
        EXPECT_NEAR(p->columnSpacing, c.first->columnSpacing, 1e-9);
        EXPECT_NEAR(p->thickness, c.first->thickness, 1e-9);
    }
    if (c.lastPosition) {
        // For per-frame planes this is the last one, for example index 2 of three in the enhanced
        // fixture; for a single-frame case it is plane 0.
        const FramePlane* p = h.plane(c.frames - 1);
        ASSERT_NE(p, nullptr);
        expectNear(p->position, *c.lastPosition, "last frame position");
    }
    // One plane for every frame, or one per frame, never one past the end.
    EXPECT_EQ(h.plane(c.frames) != nullptr, c.planes == 1);
}

// Case names become test names, so they use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, HeaderTest, ::testing::ValuesIn(kHeaderCases),
                         [](const ::testing::TestParamInfo<HeaderCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(HeaderRead, FileThatIsNotDicomGivesTheReason) {
    tarvex::testing::ScratchDir scratch;
    tarvex::testing::put(scratch / "notes.txt", "Clinical notes, not an image.\n");
    const HeaderRead read = readInstanceHeader(scratch.file("notes.txt"));
    EXPECT_FALSE(read.header);
    EXPECT_FALSE(read.error.empty());
}

// A copy of an image cut short inside its pixel data still tells which instance it is and how
// large it is: the header lies before the cut.
TEST(HeaderRead, FileThatEndsInsideItsPixelsKeepsItsHeader) {
    tarvex::testing::ScratchDir scratch;
    const std::filesystem::path whole = testing::fixture("tiny_ct.dcm");
    // The fixture's size lets the cut be placed relative to its end.
    const auto size = std::filesystem::file_size(whole);
    std::filesystem::copy_file(whole, scratch / "cut.dcm");
    std::filesystem::resize_file(scratch / "cut.dcm", size - 20);  // the pixels are 128 bytes
    const HeaderRead read = readInstanceHeader(scratch.file("cut.dcm"));
    ASSERT_TRUE(read.header) << read.error;
    // The cut copy still gives the classic plane fixture's UID and its 8 by 8 size.
    EXPECT_EQ(read.header->sopInstanceUid, testing::kCtUid);
    EXPECT_EQ(read.header->rows, 8u);
    EXPECT_EQ(read.header->columns, 8u);
}

// head is the whole content of the file written for the case; mayBe is what mayBeDicom should
// answer for it.
struct SniffCase {
    const char* name;
    std::string head;
    bool mayBe;
};

void PrintTo(const SniffCase& c, std::ostream* out) {
    *out << c.name;
}

// Four ways a file may begin are accepted; a text file, a two-byte file and a PNG signature
// followed by filler are refused.
const SniffCase kSniffCases[] = {
    {"preamble_and_DICM", std::string(128, '\0') + "DICM" + std::string(16, '\x02'), true},
    {"implicit_group_0008_first", std::string("\x08\x00\x05\x00\x0a\x00\x00\x00", 8) + "ISO_IR 100",
     true},
    {"meta_group_without_preamble", std::string("\x02\x00\x00\x00UL\x04\x00", 8) + "1234", true},
    {"big_endian_group_0008", std::string("\x00\x08\x00\x05" "CS\x00\x0a" "ISO_IR 100", 18), true},
    {"text_file", "Some text that is long enough to pass a size check, and more text.", false},
    {"too_short", std::string("\x08\x00", 2), false},
    {"png_picture", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'x'), false},
};

class SniffTest : public ::testing::TestWithParam<SniffCase> {};

TEST_P(SniffTest, FirstBytesDecideWhetherAFileIsRead) {
    tarvex::testing::ScratchDir scratch;
    // The file holds only head, so too_short is two bytes long and the sniff cannot read any
    // further.
    tarvex::testing::put(scratch / "file", GetParam().head);
    EXPECT_EQ(mayBeDicom(scratch.file("file")), GetParam().mayBe);
}

INSTANTIATE_TEST_SUITE_P(Heads, SniffTest, ::testing::ValuesIn(kSniffCases),
                         [](const ::testing::TestParamInfo<SniffCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace tarvex::instances
