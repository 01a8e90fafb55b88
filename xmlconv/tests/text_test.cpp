// Element names and hexadecimal text.
#include <ostream>
#include <string>

#include <libxml/tree.h>

#include <gtest/gtest.h>

#include "xml_text.h"

namespace xmlconv {
namespace {

struct NameCase {
    const char* dictName;
    uint32_t tag;
    const char* xmlName;
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) {
    return os << c.xmlName;
}

const NameCase kNameCases[] = {
    {"Patient's Name", 0x00100010, "Patients_Name_00100010"},
    {"", 0x00091010, "_00091010"},
    {"Referenced SOP Class UID (Retired)/x", 0x00081150,
     "Referenced_SOP_Class_UID_Retiredx_00081150"},
    {"3D Rendering, Type", 0x00091001, "_3D_Rendering__Type_00091001"},
    {"a:b&c<d>\xE9", 0x00000001, "a_b_c_d___00000001"},
    {"-x.y", 0x12345678, "_-x.y_12345678"},
};

class NameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameTest, IsValidAndKeepsTheTagSuffix) {
    const NameCase& c = GetParam();
    const std::string name = elementName(c.dictName, c.tag);
    EXPECT_EQ(name, c.xmlName);
    EXPECT_EQ(xmlValidateName(reinterpret_cast<const xmlChar*>(name.c_str()), 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Names, NameTest, ::testing::ValuesIn(kNameCases));

TEST(HexTest, EncodesInPlaceFromTheUpperHalf) {
    std::string buf(8, '\0');
    buf.replace(4, 4, "\x00\x9F\xAB\xFF", 4);
    hexEncode(reinterpret_cast<const unsigned char*>(buf.data() + 4), 4, buf.data());
    EXPECT_EQ(buf, "009FABFF");
}

}  // namespace
}  // namespace xmlconv
