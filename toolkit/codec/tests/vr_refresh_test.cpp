// The VR an element is written with: what the data stated stays; what was
// missing, UN or looked up follows the dictionary only where the value bytes
// can be read as that VR, with the open choices (US or SS, OB or OW) made
// from the data set.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "roundtrip_test_support.h"
#include "testing/dicom_bytes.h"
#include "testsupport/scratch_dir.h"

namespace dcm {
namespace {

using testing::Bytes;
using testing::CaptureStream;
using testing::ScopedBundledLookup;

struct Elem {
    uint16_t group;
    uint16_t element;
    const char* vrText;
    std::string value;
    bool looked = false;  // the VR came from a dictionary (implicit VR data)
};

struct RefreshCase {
    const char* name;
    std::vector<Elem> elems;
    bool bigEndian;  // written in explicit VR big endian, else little endian
    uint32_t subject;
    const char* writtenVR;
    std::string writtenValue;  // the value bytes in the file
};

void PrintTo(const RefreshCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kPixelRepresentation0("\x00\x00", 2);
const std::string kPixelRepresentation1("\x01\x00", 2);
// An implicit little-endian item holding (0040,A010) "CONTAINS".
const std::string kOneItem = std::string("\xFE\xFF\x00\xE0\x10\x00\x00\x00", 8) +
                             std::string("\x40\x00\x10\xA0\x08\x00\x00\x00", 8) + "CONTAINS";

const RefreshCase kCases[] = {
    {"StatedSSStaysSS",
     {{0x0028, 0x0103, "US", kPixelRepresentation0}, {0x0028, 0x0120, "SS", "\x30\xF8"}},
     false,
     0x00280120,
     "SS",
     "\x30\xF8"},
    {"LookedUpUSOrSSFollowsSignedPixels",
     {{0x0028, 0x0103, "US", kPixelRepresentation1}, {0x0028, 0x0120, "US", "\x30\xF8", true}},
     false,
     0x00280120,
     "SS",
     "\x30\xF8"},
    {"LookedUpUSOrSSFollowsUnsignedPixels",
     {{0x0028, 0x0103, "US", kPixelRepresentation0, true},
      {0x0028, 0x0120, "SS", "\x30\xF8", true}},
     false,
     0x00280120,
     "US",
     "\x30\xF8"},
    {"LookedUpPixelDataOf8BitsIsOB",
     {{0x0028, 0x0100, "US", std::string("\x08\x00", 2), true},
      {0x7FE0, 0x0010, "OW", "\x01\x02\x03\x04", true}},
     true,
     0x7FE00010,
     "OB",
     "\x01\x02\x03\x04"},
    {"LookedUpPixelDataOf16BitsIsOW",
     {{0x0028, 0x0100, "US", std::string("\x10\x00", 2), true},
      {0x7FE0, 0x0010, "OW", "\x01\x02\x03\x04", true}},
     true,
     0x7FE00010,
     "OW",
     "\x02\x01\x04\x03"},
    {"UNHoldingItemsIsASequence", {{0x0040, 0xA730, "UN", kOneItem}}, false, 0x0040A730, "SQ", ""},
    {"UNTextUnderASequenceTagStaysUN",
     {{0x0040, 0xA730, "UN", "NAMED TYPE"}},
     false,
     0x0040A730,
     "UN",
     "NAMED TYPE"},
    {"StatedTextUnderASequenceTagStays",
     {{0x0040, 0xA730, "CS", "NAMED TYPE"}},
     false,
     0x0040A730,
     "CS",
     "NAMED TYPE"},
    {"UnknownPrivateCreatorIsLO",
     {{0x0009, 0x0010, "UN", "ACME 1.0", true}},
     false,
     0x00090010,
     "LO",
     "ACME 1.0"},
    {"UNOfAKnownNumberIsConvertedFromLittleEndian",
     {{0x0028, 0x0010, "UN", std::string("\x00\x02", 2)}},
     true,
     0x00280010,
     "US",
     std::string("\x02\x00", 2)},
    {"UNThatIsNoWholeNumberStaysUN",
     {{0x0028, 0x0010, "UN", std::string("\x00\x02\x03", 3)}},
     true,
     0x00280010,
     "UN",
     std::string("\x00\x02\x03\x00", 4)},
    {"UNWithControlCharactersIsNoText",
     {{0x0010, 0x0010, "UN", "DOE\x01JO"}},
     false,
     0x00100010,
     "UN",
     "DOE\x01JO"},
    {"UNThatIsTextTakesTheTextVR",
     {{0x0010, 0x0010, "UN", "DOE^JO"}},
     false,
     0x00100010,
     "PN",
     "DOE^JO"},
    {"LutDataOfOneEntryIsUS",
     {{0x0028, 0x3002, "US", std::string("\x01\x00\x00\x00\x10\x00", 6), true},
      {0x0028, 0x3006, "OW", "\x34\x12", true}},
     true,
     0x00283006,
     "US",
     "\x12\x34"},
    {"LutDataOfManyEntriesIsOW",
     {{0x0028, 0x3002, "US", std::string("\x00\x01\x00\x00\x10\x00", 6), true},
      {0x0028, 0x3006, "US", "\x34\x12", true}},
     true,
     0x00283006,
     "OW",
     "\x12\x34"},
};

class VRRefresh : public ::testing::TestWithParam<RefreshCase> {
protected:
    ScopedBundledLookup lookup_;
};

TEST_P(VRRefresh, WrittenVRAndValue) {
    const RefreshCase& c = GetParam();
    DCMElemList list;
    for (const Elem& in : c.elems) {
        auto e = testing::MakeElem(in.group, in.element, DCMMakeVRCode(in.vrText[0], in.vrText[1]),
                                   in.value);
        e->setVRFromDictionary(in.looked);
        testing::PushOrFail(list, std::move(e));
    }
    DCMAssociation a;
    CaptureStream out;
    const TransferSyntaxKind kind = c.bigEndian ? TS_EXPLICIT_BE : TS_EXPLICIT_LE;
    ASSERT_TRUE(a.EncodeDataSet(&list, out, kind));
    Bytes bytes = out.Take();
    DCMMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), kLittleEndian);
    DCMElemList decoded;
    ASSERT_TRUE(a.DecodeDataSet(in, &decoded, kind));
    const DCMElem* e =
        decoded.FindElem(static_cast<uint16_t>(c.subject >> 16), static_cast<uint16_t>(c.subject));
    ASSERT_NE(e, nullptr);
    char vrText[3] = {};
    DCMSplitVRCode(e->vr, vrText[0], vrText[1]);
    EXPECT_STREQ(vrText, c.writtenVR);
    if (std::string(c.writtenVR) == "SQ") {
        ASSERT_TRUE(e->hasItems());
        ASSERT_EQ(e->items()->size(), 1u);
        const DCMElem* inside = e->items()->front()->FindElem(0x0040, 0xA010);
        ASSERT_NE(inside, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(inside->value()), inside->length),
                  "CONTAINS");
        EXPECT_EQ(inside->vr, vr::CS);
    } else {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->value()), e->length),
                  c.writtenValue);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VRRefresh, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Encapsulated pixel data are fragments, whatever VR they were given.
TEST(VRRefreshFragments, EncapsulatedPixelDataIsOB) {
    ScopedBundledLookup lookup;
    DCMElemList list;
    auto pixels = std::make_unique<DCMElem>(0x7FE0, 0x0010, 0, false);
    pixels->vr = vr::OW;
    testing::PushOrFail(list, std::move(pixels));
    auto fragment = std::make_unique<DCMElemList>();
    testing::PushOrFail(*fragment,
                        testing::MakeElem(0xFFFE, 0xE000, 0, std::string("\xFF\xD8", 2)));
    ASSERT_TRUE(list.AddItem(fragment));
    DCMAssociation a;
    CaptureStream out;
    ASSERT_TRUE(a.EncodeDataSet(&list, out, TS_EXPLICIT_LE));
    const Bytes bytes = out.Take();
    // After the group length (12 bytes): tag, "OB", 0, undefined length.
    const Bytes header(bytes.begin() + 12, bytes.begin() + 24);
    EXPECT_EQ(header, (Bytes{0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace dcm
