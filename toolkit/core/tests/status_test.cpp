#include "dcm/core/status.h"

#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "dcm/dcm_api.h"

namespace {

struct StatusCase {
    int code;
    const char* text;  // nullptr: not a status
};

std::ostream& operator<<(std::ostream& os, const StatusCase& c) {
    return os << c.code;
}

constexpr StatusCase kStatusCases[] = {
    {0, "Success"},
    {3, "Out of memory"},
    {1002, "Elemlist type error"},
    {1106, "DICOM dictionary not loaded"},
    {1109, "VR not match value"},
    {1118, "DICOM file incomplete"},
    {2702, "Can not write AssociationRJ"},
    {3002, "PDU no Interogate AAssociationAC"},
    {3009, "PDU reject permanent application context name not supported"},
    {4000, "JPG Error"},
    {1108, nullptr},
    {-1, nullptr},
    {4001, nullptr},
};

class StatusTextTest : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusTextTest, GivesTheTableTextOrNull) {
    const StatusCase& c = GetParam();
    const char* text = "untouched";
    EXPECT_EQ(DCM_GetStatusText(c.code, &text), 0);
    if (c.text == nullptr) {
        EXPECT_EQ(text, nullptr);
    } else {
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, StatusTextTest, testing::ValuesIn(kStatusCases));

TEST(StatusTable, HoldsExactlyTheKnownCodes) {
    int known = 0;
    for (int code = -10; code <= 5000; ++code) {
        known += dcm::statusText(code) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(known, 76);
    EXPECT_EQ(dcm::statusText(dcm::toInt(dcm::Status::NoElemIn)), std::string("No Elem in"));
}

}  // namespace
