// A viewer's window over modality values: every function at several centres and
// widths against pydicom's apply_windowing (windows.tsv), to within rounding.
#include <cmath>
#include <map>
#include <ostream>
#include <tuple>

#include <gtest/gtest.h>

#include "imaging/image.h"
#include "test_support.h"

namespace tarvex::imaging::testing {
namespace {

// All windows.tsv rows that share a function, centre and width form one case of paired inputs and
// expected outputs.
struct WindowCase {
    std::string function;
    Window window;
    std::vector<float> inputs;
    std::vector<double> expected;  // pydicom's 8-bit output, unrounded
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.function << " center " << c.window.center << " width " << c.window.width;
}

std::vector<WindowCase> loadWindowCases() {
    // Keying a std::map on (function, centre, width) gathers rows that are not adjacent and gives
    // the cases a fixed, sorted order, so the index in each test name stays the same from run to
    // run.
    std::map<std::tuple<std::string, double, double>, WindowCase> grouped;
    for (const auto& fields : readTable(dataFolder() / "windows.tsv")) {
        const std::string& function = fields.at(0);
        const double center = std::stod(fields.at(1));
        const double width = std::stod(fields.at(2));
        WindowCase& c = grouped[{function, center, width}];
        c.function = function;
        // Any function text other than LINEAR_EXACT or SIGMOID is treated as Linear.
        c.window = {center, width,
                    function == "LINEAR_EXACT" ? VoiFunction::LinearExact
                    : function == "SIGMOID"    ? VoiFunction::Sigmoid
                                               : VoiFunction::Linear};
        // Inputs are parsed as float to match ModalityFrame's values, while the expected outputs
        // stay double.
        c.inputs.push_back(std::stof(fields.at(3)));
        c.expected.push_back(std::stod(fields.at(4)));
    }
    std::vector<WindowCase> cases;
    for (auto& [key, c] : grouped) {
        cases.push_back(std::move(c));
    }
    return cases;
}

// Any MONOCHROME2 image does: applyWindow only takes its inversion rule.
std::unique_ptr<Image> grayImage() {
    Image::Opened opened =
        Image::openFile((dataFolder() / "fixtures" / "display_mono2.dcm").string());
    EXPECT_NE(opened.image, nullptr) << opened.error;
    return std::move(opened.image);
}

class WindowFunction : public ::testing::TestWithParam<WindowCase> {};

// Each case is applied to a single-row frame built from its inputs, and every output pixel must
// lie within half a level of pydicom's unrounded value, which accepts either direction of
// rounding.
TEST_P(WindowFunction, RoundsPydicomsOutput) {
    const WindowCase& c = GetParam();
    std::unique_ptr<Image> image = grayImage();
    ASSERT_NE(image, nullptr);
    // An inverted image would flip every output, so the test requires the upright rule.
    ASSERT_FALSE(image->inverted());
    ModalityFrame frame;
    frame.rows = 1;
    frame.columns = static_cast<uint32_t>(c.inputs.size());
    frame.values = c.inputs;
    const DisplayFrame shown = image->applyWindow(frame, c.window);
    ASSERT_EQ(shown.pixels.size(), c.inputs.size());
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
        EXPECT_LE(std::abs(shown.pixels[i] - c.expected[i]), 0.5 + 1e-9)
            << "input " << c.inputs[i] << ": pydicom " << c.expected[i] << ", ours "
            << int{shown.pixels[i]};
    }
}

INSTANTIATE_TEST_SUITE_P(Pydicom, WindowFunction, ::testing::ValuesIn(loadWindowCases()),
                         [](const ::testing::TestParamInfo<WindowCase>& param) {
                             // The index makes the name unique and avoids centres and widths whose
                             // text gtest would not accept in a name.
                             return param.param.function + "_" + std::to_string(param.index);
                         });

// Each window here has a width below one, a width that is zero or negative, or a centre that is
// NaN, and each must fall back to the frame's own range of -100 to 300; 50 then maps to (50 + 100)
// / 400 * 255 ≈ 95.6, which rounds to 96.
TEST(WindowFunction, UnusableWidthFallsBackToTheFramesRange) {
    std::unique_ptr<Image> image = grayImage();
    ASSERT_NE(image, nullptr);
    ModalityFrame frame;
    frame.rows = 1;
    frame.columns = 3;
    frame.values = {-100, 50, 300};
    for (const Window& unusable :
         {Window{10, 0.5, VoiFunction::Linear}, Window{10, 0, VoiFunction::LinearExact},
          Window{10, -4, VoiFunction::Sigmoid}, Window{NAN, 100, VoiFunction::Linear}}) {
        const DisplayFrame shown = image->applyWindow(frame, unusable);
        // Streaming the width identifies which of the four windows failed.
        EXPECT_EQ(shown.pixels, (std::vector<uint8_t>{0, 96, 255})) << unusable.width;
    }
}

}  // namespace
}  // namespace tarvex::imaging::testing
