// Floating values written as the shortest decimal that reads back as the same number.
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "number_text.h"

namespace xmlconv {
namespace {

// One case: the value given to the writer, whether it is treated as single precision, and the
// exact text expected after the prefix.
struct NumberCase {
    const char* label;
    double value;
    bool singlePrecision;
    const char* text;
};

// Lets gtest print a failing case by its label instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const NumberCase& c) {
    return os << c.label;
}

const NumberCase kNumberCases[] = {
    {"FloatFieldShowsTheFloat", static_cast<double>(234.1f), true, "234.1"},
    {"FloatKeptInADoubleShowsTheFloat", 234.100006103515625, false, "234.1"},
    {"DoubleKeepsAllItsDigits", 1.0 / 3.0, false, "0.3333333333333333"},
    {"TinyIsNotLostAsZero", -1e-7, false, "-1e-07"},
    {"WholeNumberHasNoDecimals", 12.0, false, "12"},
    {"Half", 1.5, true, "1.5"},
    {"NegativeZero", -0.0, false, "-0"},
    {"DoubleBeyondFloatRange", 1e300, false, "1e+300"},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), false, "nan"},
};

class ShortestDecimal : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ShortestDecimal, ReadsBackAsTheSameNumber) {
    // The text already holds "x|", so the check also shows that the function appends after it
    // rather than replacing it.
    std::string text = "x|";
    appendShortestDecimal(text, GetParam().value, GetParam().singlePrecision);
    EXPECT_EQ(text, std::string("x|") + GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortestDecimal, ::testing::ValuesIn(kNumberCases),
                         [](const ::testing::TestParamInfo<NumberCase>& param) {
                             // Each label becomes a test name, so every label must be unique and
                             // hold only letters, digits or underscores.
                             return std::string(param.param.label);
                         });

}  // namespace
}  // namespace xmlconv
