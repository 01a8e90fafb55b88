// The grayscale display rules: modality values against pydicom's
// apply_modality_lut (modality.tsv), which images show inverted, and windows and
// rescales taken from an enhanced image's functional groups.
#include <cmath>
#include <ostream>
#include <sstream>

#include <gtest/gtest.h>

#include "imaging/image.h"
#include "test_support.h"

namespace tarvex::imaging::testing {
namespace {

namespace fs = std::filesystem;

// Opens a file from data/fixtures; because a function that returns a value cannot use ASSERT, a
// failed open is only recorded with the reader's error and null is returned, so callers still
// assert on the pointer.
std::unique_ptr<Image> openFixture(const std::string& name) {
    Image::Opened opened = Image::openFile((dataFolder() / "fixtures" / name).string());
    EXPECT_NE(opened.image, nullptr) << name << ": " << opened.error;
    return std::move(opened.image);
}

// A failed render marks the test failed and prints renderFrame's error, but the frame is still
// returned to the caller.
DisplayFrame render(const Image& image, uint32_t frame = 0) {
    DisplayFrame shown;
    std::string error;
    EXPECT_TRUE(image.renderFrame(frame, shown, error)) << error;
    return shown;
}

// One row of modality.tsv: a path under the data folder when it starts with "fixtures/", otherwise
// under the corpus, the expected frame size, an absolute tolerance and the expected values at the
// 12 by 12 grid points.
struct ModalityReference {
    std::string file;
    uint32_t rows = 0;
    uint32_t columns = 0;
    double tolerance = 0;
    std::vector<double> grid;
};

// Lets gtest name a failing parameter by its file instead of dumping its bytes.
void PrintTo(const ModalityReference& r, std::ostream* os) {
    *os << r.file;
}

// Columns are file, rows, columns, tolerance and a comma-separated grid; a malformed number throws
// while the suite is being built.
std::vector<ModalityReference> loadModality() {
    std::vector<ModalityReference> references;
    for (const auto& fields : readTable(dataFolder() / "modality.tsv")) {
        ModalityReference r{fields.at(0),
                            static_cast<uint32_t>(std::stoul(fields.at(1))),
                            static_cast<uint32_t>(std::stoul(fields.at(2))),
                            std::stod(fields.at(3)),
                            {}};
        std::stringstream split(fields.at(4));
        for (std::string cell; std::getline(split, cell, ',');) {
            r.grid.push_back(std::stod(cell));
        }
        references.push_back(std::move(r));
    }
    return references;
}

class ModalityValues : public ::testing::TestWithParam<ModalityReference> {};

TEST_P(ModalityValues, MatchPydicom) {
    const ModalityReference& r = GetParam();
    // A prefix test: fixture rows always run, and only corpus rows can be skipped.
    const bool fixture = r.file.rfind("fixtures/", 0) == 0;
    if (!fixture && !fs::is_directory(corpusFolder())) {
        GTEST_SKIP() << "no shared corpus at " << corpusFolder();
    }
    const fs::path path = fixture ? dataFolder() / r.file : corpusFolder() / r.file;
    Image::Opened opened = Image::openFile(path.string());
    ASSERT_NE(opened.image, nullptr) << opened.error;
    ModalityFrame frame;
    std::string error;
    ASSERT_TRUE(opened.image->modalityFrame(0, frame, error)) << error;
    ASSERT_EQ(frame.rows, r.rows);
    ASSERT_EQ(frame.columns, r.columns);
    // gridOf is given the flat indices 0 to n-1 instead of the values, so positions holds the
    // index of each grid point; with 512 rows, the first sampled row is 1*512/24 = 21 and the last
    // is 23*512/24 = 490.
    const std::vector<int64_t> positions = [&] {
        std::vector<int64_t> index(frame.values.size());
        for (std::size_t i = 0; i < index.size(); ++i) {
            index[i] = static_cast<int64_t>(i);
        }
        return gridOf(index, r.rows, r.columns, 1, 12);
    }();
    ASSERT_EQ(positions.size(), r.grid.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const float got = frame.values[static_cast<std::size_t>(positions[i])];
        // Adds a relative term to the row's tolerance, so an expected -1000 allows an extra 0.001
        // for float rounding.
        EXPECT_NEAR(got, r.grid[i], r.tolerance + std::abs(r.grid[i]) * 1e-6) << "grid " << i;
    }
}

// Replaces every non-alphanumeric character so gtest accepts the name, for example
// "fixtures/ct.dcm" becomes "fixtures_ct_dcm".
INSTANTIATE_TEST_SUITE_P(Images, ModalityValues, ::testing::ValuesIn(loadModality()),
                         [](const ::testing::TestParamInfo<ModalityReference>& param) {
                             std::string name = param.param.file;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Modality values are refused for a colour image, and the test checks the exact error text.
TEST(ModalityValues, AreForGrayscaleImagesOnly) {
    std::unique_ptr<Image> image = openFixture("native_rgb_planar.dcm");
    ASSERT_NE(image, nullptr);
    ModalityFrame frame;
    std::string error;
    EXPECT_FALSE(image->modalityFrame(0, frame, error));
    EXPECT_EQ(error, "modality values exist only for grayscale images");
}

// A fixture and whether inverted() must report it as shown inverted.
struct InversionCase {
    const char* file;
    bool inverted;
};

void PrintTo(const InversionCase& c, std::ostream* os) {
    *os << c.file;
}

// The same pixels under each rule; MONOCHROME2 without a shape is the upright picture.
constexpr InversionCase kInversionCases[] = {
    {"display_mono2.dcm", false},
    {"display_mono1.dcm", true},
    {"display_mono1_identity.dcm", false},
    {"display_mono2_inverse.dcm", true},
};

class Inversion : public ::testing::TestWithParam<InversionCase> {};

// Every case is compared with display_mono2.dcm, which holds the same pixels shown upright.
TEST_P(Inversion, FollowsPresentationShapeThenPhotometric) {
    const InversionCase& c = GetParam();
    std::unique_ptr<Image> upright = openFixture("display_mono2.dcm");
    std::unique_ptr<Image> image = openFixture(c.file);
    ASSERT_NE(upright, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->inverted(), c.inverted);
    const DisplayFrame base = render(*upright);
    const DisplayFrame shown = render(*image);
    ASSERT_EQ(shown.pixels.size(), base.pixels.size());
    // The upright frame must hold at least two levels, or an inverted frame could not differ from
    // it.
    ASSERT_NE(base.pixels.front(), base.pixels.back());
    for (std::size_t i = 0; i < base.pixels.size(); ++i) {
        // Inversion maps level v to 255 - v, so 10 becomes 245.
        ASSERT_EQ(shown.pixels[i], c.inverted ? 255 - base.pixels[i] : base.pixels[i]) << i;
    }
    // A viewer's window is inverted the same way.
    ModalityFrame values;
    std::string error;
    ASSERT_TRUE(image->modalityFrame(0, values, error)) << error;
    // Both windows are applied to this image's values, so the only difference between the two
    // results is the image's inversion rule.
    const DisplayFrame windowed =
        image->applyWindow(values, {2048, 4096, VoiFunction::LinearExact});
    const DisplayFrame uprightWindowed =
        upright->applyWindow(values, {2048, 4096, VoiFunction::LinearExact});
    for (std::size_t i = 0; i < windowed.pixels.size(); ++i) {
        ASSERT_EQ(windowed.pixels[i],
                  c.inverted ? 255 - uprightWindowed.pixels[i] : uprightWindowed.pixels[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Inversion, ::testing::ValuesIn(kInversionCases));

// The enhanced fixture gives each of its two frames its own window and function, and both frames
// share one rescale.
TEST(FunctionalGroups, GiveEachFrameItsWindowAndTheSharedRescale) {
    std::unique_ptr<Image> image = openFixture("enhanced_per_frame_windows.dcm");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->frameCount(), 2u);
    const std::optional<Window> first = image->window(0);
    const std::optional<Window> second = image->window(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->center, 1000);
    EXPECT_EQ(first->width, 400);
    EXPECT_EQ(first->function, VoiFunction::Linear);
    EXPECT_EQ(second->center, 2000);
    EXPECT_EQ(second->width, 1000);
    EXPECT_EQ(second->function, VoiFunction::Sigmoid);
    for (uint32_t f = 0; f < 2; ++f) {
        StoredFrame stored;
        ModalityFrame values;
        std::string error;
        ASSERT_TRUE(image->decodeFrame(f, stored, error)) << error;
        ASSERT_TRUE(image->modalityFrame(f, values, error)) << error;
        ASSERT_EQ(values.values.size(), stored.values.size());
        for (std::size_t i = 0; i < stored.values.size(); ++i) {
            // Exact float equality, so the rescale must be exactly slope 2 and intercept -100: a
            // stored 600 becomes 1100.
            ASSERT_EQ(values.values[i], stored.values[i] * 2.0f - 100.0f);
        }
        // Rendered with the frame's own window over the rescaled values.
        const DisplayFrame shown = render(*image, f);
        // Rendering the frame must equal applying its own window to its rescaled values.
        const DisplayFrame expected = image->applyWindow(values, f == 0 ? *first : *second);
        EXPECT_EQ(shown.pixels, expected.pixels) << "frame " << f + 1;
    }
}

// The plain fixture yields no window; a corpus image whose data set carries its own window must
// give 550 and 1024.
TEST(FunctionalGroups, AbsentMeansTheDataSetsOwnWindowOrNone) {
    std::unique_ptr<Image> plain = openFixture("display_mono2.dcm");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->window(0).has_value());
    if (!fs::is_directory(corpusFolder())) {
        GTEST_SKIP() << "no shared corpus at " << corpusFolder();
    }
    Image::Opened chest =
        Image::openFile((corpusFolder() / "fo-dicom__CR-MONO1-10-chest.dcm").string());
    ASSERT_NE(chest.image, nullptr) << chest.error;
    const std::optional<Window> window = chest.image->window(0);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->center, 550);
    EXPECT_EQ(window->width, 1024);
}

}  // namespace
}  // namespace tarvex::imaging::testing
