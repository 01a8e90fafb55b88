/*
 * Checks the element value accessors: counting values, reading the n-th value as an integer or
 * double, copying raw bytes with byte order changes and cutting out the n-th text value, plus the
 * swap and VR code helpers. The readers end with two byte order arguments; across these tests
 * bytes are swapped for the pairs (4, 0) and (2, 1) and left alone for (2, 0) and (4, 1). A scan
 * of all codes checks the VR table, its long-form set, padding and swap units. The last tests
 * cover how DCMElem allocates, owns and releases its value.
 */
#include "dcm/core/elem_value.h"

#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "dcm/core/vr.h"
#include "testing/bytes.h"

namespace {

using dcm::Status;
using testing_bytes::Bytes;
using testing_bytes::makeElem;
using testing_bytes::makeTextElem;

struct CountCase {
    const char* text;
    uint32_t count;
};

// Printed with backslashes spelled out, so that test names stay plain.
std::ostream& operator<<(std::ostream& os, const CountCase& c) {
    for (const char* p = c.text; *p != '\0'; ++p) {
        os << (*p == '\\' ? "_bs_" : *p == ' ' ? "_sp_" : std::string(1, *p));
    }
    return os << "_counts_" << c.count;
}

constexpr CountCase kCountCases[] = {
    {"A\\B", 2}, {"A\\", 2},  {"A\\\\B", 3},  {"\\A", 1},     {"  \\A", 1},
    {"A", 1},    {"\\\\", 1}, {"A\\B\\C", 3}, {" A \\ B", 2}, {"\\ \\A\\B", 2},
};

class TextCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(TextCountTest, CountsBackslashSeparatedValues) {
    auto e = makeTextElem(0x0008, 0x0060, dcm::vr::CS, GetParam().text);
    // Starting from 99 shows the count is written, not left over.
    uint32_t count = 99;
    ASSERT_EQ(dcm::valueCount(*e, count), Status::Success);
    EXPECT_EQ(count, GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextCountTest, testing::ValuesIn(kCountCases));

// Binary VRs divide the length by their unit and drop a partial last unit;
// bytes and words are one value whatever their length.
struct BinaryCountCase {
    const char* label;
    VRCode vr;
    size_t length;
    uint32_t count;
};

std::ostream& operator<<(std::ostream& os, const BinaryCountCase& c) {
    return os << c.label;
}

// FD 12 holds one whole 8-byte value and US 3 one 2-byte value with the rest dropped; UL 12 holds
// three.
constexpr BinaryCountCase kBinaryCountCases[] = {
    {"FdTwelveBytes", dcm::vr::FD, 12, 1},
    {"UsThreeBytes", dcm::vr::US, 3, 1},
    {"UlTwelveBytes", dcm::vr::UL, 12, 3},
    {"ObHundredBytes", dcm::vr::OB, 100, 1},
};

class BinaryCountTest : public testing::TestWithParam<BinaryCountCase> {};

TEST_P(BinaryCountTest, DividesAndTruncates) {
    const BinaryCountCase& c = GetParam();
    auto e = makeElem(0x0009, 0x1001, c.vr, Bytes().fill(c.length, 0).vec());
    uint32_t count = 99;
    ASSERT_EQ(dcm::valueCount(*e, count), Status::Success);
    EXPECT_EQ(count, c.count);
}

INSTANTIATE_TEST_SUITE_P(Binary, BinaryCountTest, testing::ValuesIn(kBinaryCountCases),
                         [](const testing::TestParamInfo<BinaryCountCase>& param) {
                             return std::string(param.param.label);
                         });

TEST(ValueCount, EmptyValueCountsZeroWhateverTheVR) {
    // A zero-length value counts 0 and succeeds even for VR 0x1234, which the table lacks.
    auto e = makeElem(0x0009, 0x0010, 0x1234, {});
    uint32_t count = 7;
    EXPECT_EQ(dcm::valueCount(*e, count), Status::Success);
    EXPECT_EQ(count, 0u);
}

TEST(ValueCount, UnknownVRWithValueIsRefused) {
    auto e = makeTextElem(0x0009, 0x0010, 0, "AB");
    uint32_t count = 7;
    // With a value, an unknown VR is refused and count keeps its 7.
    EXPECT_EQ(dcm::valueCount(*e, count), Status::VRNotMatchValue);
    EXPECT_EQ(count, 7u);
    int32_t v = 0;
    // Here intValue gives VRNotMatch, where an LO at a valid index gives VRNotMatchValue.
    EXPECT_EQ(dcm::intValue(*e, v, 0, 2, 0), Status::VRNotMatch);
}

TEST(IntValue, ISPicksTheIndexedValue) {
    auto e = makeTextElem(0x0020, 0x0013, dcm::vr::IS, "12\\34");
    int32_t v = 0;
    ASSERT_EQ(dcm::intValue(*e, v, 0, 2, 0), Status::Success);
    EXPECT_EQ(v, 12);
    ASSERT_EQ(dcm::intValue(*e, v, 1, 2, 0), Status::Success);
    EXPECT_EQ(v, 34);
    // Index 2 is past the two values and -1 is negative; both give VRNotMatch.
    EXPECT_EQ(dcm::intValue(*e, v, 2, 2, 0), Status::VRNotMatch);
    EXPECT_EQ(dcm::intValue(*e, v, -1, 2, 0), Status::VRNotMatch);
}

TEST(IntValue, ISIsCutAtTwelveCharactersAndParsedLikeAtoi) {
    auto e = makeTextElem(0x0020, 0x0013, dcm::vr::IS, "12345678901234567890");
    int32_t v = 0;
    // Only the first 12 characters, 123456789012, are parsed, wrapping to 32 bits: 123456789012 -
    // 28 × 2^32 = 3197704724, which as int32 is -1097262572.
    ASSERT_EQ(dcm::intValue(*e, v, 0, 2, 0), Status::Success);
    EXPECT_EQ(v, static_cast<int32_t>(static_cast<uint32_t>(123456789012ULL)));

    auto signedText = makeTextElem(0x0020, 0x0013, dcm::vr::IS, " -42x\\abc");
    // A leading space and the sign are taken and parsing stops at x, giving -42; abc has no digits
    // and gives 0 with success.
    ASSERT_EQ(dcm::intValue(*signedText, v, 0, 2, 0), Status::Success);
    EXPECT_EQ(v, -42);
    ASSERT_EQ(dcm::intValue(*signedText, v, 1, 2, 0), Status::Success);
    EXPECT_EQ(v, 0);
}

TEST(IntValue, SSIsSignExtendedAndSwappedOnRequest) {
    auto e = makeElem(0x0028, 0x0106, dcm::vr::SS, {0xFF, 0x7F});
    int32_t v = 0;
    // Bytes FF 7F read little endian are 0x7FFF; swapped they are 0xFF7F, sign-extended to -129.
    ASSERT_EQ(dcm::intValue(*e, v, 0, 2, 0), Status::Success);
    EXPECT_EQ(v, 0x7FFF);
    ASSERT_EQ(dcm::intValue(*e, v, 0, 4, 0), Status::Success);
    EXPECT_EQ(v, -129);
    ASSERT_EQ(dcm::intValue(*e, v, 0, 4, 1), Status::Success);  // both big endian: no swap
    EXPECT_EQ(v, 0x7FFF);
}

TEST(IntValue, WordVRsByIndex) {
    int32_t v = 0;
    auto us = makeElem(0x0028, 0x0010, dcm::vr::US, Bytes().u16le(1).u16le(0xFFFE).vec());
    ASSERT_EQ(dcm::intValue(*us, v, 1, 2, 0), Status::Success);
    // US is zero-extended, UL 0xFFFFFFFF comes back as int32 -1, and SL stored big endian is
    // swapped by (4, 0) to 0x102.
    EXPECT_EQ(v, 0xFFFE);
    auto ul = makeElem(0x0028, 0x0010, dcm::vr::UL, Bytes().u32le(0xFFFFFFFF).vec());
    ASSERT_EQ(dcm::intValue(*ul, v, 0, 2, 0), Status::Success);
    EXPECT_EQ(v, -1);
    auto sl = makeElem(0x0028, 0x0010, dcm::vr::SL, Bytes().u32be(0x00000102).vec());
    ASSERT_EQ(dcm::intValue(*sl, v, 0, 4, 0), Status::Success);
    EXPECT_EQ(v, 0x102);
    // AT swaps as one 4-byte unit here.
    auto at = makeElem(0x0020, 0x5000, dcm::vr::AT, Bytes().u32be(0x00100020).vec());
    ASSERT_EQ(dcm::intValue(*at, v, 0, 4, 0), Status::Success);
    EXPECT_EQ(v, 0x00100020);
}

TEST(IntValue, NonIntegerVRGives1109OnlyForValidIndex) {
    auto e = makeTextElem(0x0010, 0x0020, dcm::vr::LO, "ID");
    int32_t v = 0;
    // LO at a valid index gives VRNotMatchValue; index 1 does not exist, and an empty US has no
    // index 0, so both give VRNotMatch.
    EXPECT_EQ(dcm::intValue(*e, v, 0, 2, 0), Status::VRNotMatchValue);
    EXPECT_EQ(dcm::intValue(*e, v, 1, 2, 0), Status::VRNotMatch);
    auto empty = makeElem(0x0028, 0x0010, dcm::vr::US, {});
    EXPECT_EQ(dcm::intValue(*empty, v, 0, 2, 0), Status::VRNotMatch);
}

TEST(FloatValue, DSAndBinaryFloats) {
    double d = 0;
    auto ds = makeTextElem(0x0028, 0x0030, dcm::vr::DS, "1.5\\ -2e3 \\junk");
    // DS values may carry spaces around them; junk parses as 0.0 with success, and index 3 is past
    // the three values.
    ASSERT_EQ(dcm::floatValue(*ds, d, 0, 2, 0), Status::Success);
    EXPECT_DOUBLE_EQ(d, 1.5);
    ASSERT_EQ(dcm::floatValue(*ds, d, 1, 2, 0), Status::Success);
    EXPECT_DOUBLE_EQ(d, -2000.0);
    ASSERT_EQ(dcm::floatValue(*ds, d, 2, 2, 0), Status::Success);
    EXPECT_DOUBLE_EQ(d, 0.0);
    EXPECT_EQ(dcm::floatValue(*ds, d, 3, 2, 0), Status::VRNotMatch);

    uint64_t bits = 0;
    const double pi = 3.25;
    std::memcpy(&bits, &pi, 8);
    // The double's bits are written most significant byte first and read with (4, 0), which swaps
    // them back.
    Bytes be;
    for (int i = 7; i >= 0; --i) {
        be.u8(static_cast<uint8_t>(bits >> (8 * i)));
    }
    auto fd = makeElem(0x0018, 0x0001, dcm::vr::FD, be.vec());
    ASSERT_EQ(dcm::floatValue(*fd, d, 0, 4, 0), Status::Success);
    EXPECT_DOUBLE_EQ(d, 3.25);

    uint32_t fbits = 0;
    const float half = -0.5f;
    std::memcpy(&fbits, &half, 4);
    auto fl = makeElem(0x0018, 0x0002, dcm::vr::FL, Bytes().u32le(fbits).vec());
    ASSERT_EQ(dcm::floatValue(*fl, d, 0, 2, 0), Status::Success);
    EXPECT_DOUBLE_EQ(d, -0.5);

    auto overflow = makeTextElem(0x0028, 0x0030, dcm::vr::DS, "1e999");
    // A DS too large for a double gives infinity and still succeeds.
    ASSERT_EQ(dcm::floatValue(*overflow, d, 0, 2, 0), Status::Success);
    EXPECT_EQ(d, std::numeric_limits<double>::infinity());

    auto is = makeTextElem(0x0020, 0x0013, dcm::vr::IS, "1");
    EXPECT_EQ(dcm::floatValue(*is, d, 0, 2, 0), Status::VRNotMatchValue);
}

TEST(RawValue, CopiesAndSwapsInTheVRUnit) {
    auto ow = makeElem(0x7FE0, 0x0010, dcm::vr::OW, {1, 2, 3, 4});
    uint8_t out[4] = {};
    uint32_t length = sizeof out;
    // OW swaps in 2-byte units: 01 02 03 04 becomes 02 01 04 03.
    ASSERT_EQ(dcm::copyRawValue(*ow, out, length, 4, 0), Status::Success);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::memcmp(out, "\x02\x01\x04\x03", 4), 0);

    // AT swaps in 2-byte units here; OF is never swapped.
    auto at = makeElem(0x0020, 0x5000, dcm::vr::AT, {1, 2, 3, 4});
    length = sizeof out;
    ASSERT_EQ(dcm::copyRawValue(*at, out, length, 2, 1), Status::Success);
    EXPECT_EQ(std::memcmp(out, "\x02\x01\x04\x03", 4), 0);
    auto of = makeElem(0x7FE0, 0x0008, dcm::vr::OF, {1, 2, 3, 4});
    length = sizeof out;
    ASSERT_EQ(dcm::copyRawValue(*of, out, length, 2, 1), Status::Success);
    EXPECT_EQ(std::memcmp(out, "\x01\x02\x03\x04", 4), 0);
}

TEST(RawValue, OddLengthStaysUnswapped) {
    auto us = makeElem(0x0028, 0x0010, dcm::vr::US, {1, 2, 3});
    uint8_t out[3] = {};
    uint32_t length = sizeof out;
    // Three bytes of US are not whole 2-byte units, so they are copied unswapped with length 3.
    ASSERT_EQ(dcm::copyRawValue(*us, out, length, 4, 0), Status::Success);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(out, "\x01\x02\x03", 3), 0);
}

TEST(RawValue, SmallOrMissingBufferIsRefusedUntouched) {
    auto e = makeTextElem(0x0010, 0x0010, dcm::vr::PN, "Doe^John");
    uint8_t out[8] = {};
    uint32_t length = 7;
    // Eight value bytes do not fit a length of 7: the call fails, leaving length and buffer
    // unchanged.
    EXPECT_EQ(dcm::copyRawValue(*e, out, length, 2, 0), Status::VRNotMatchValue);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(out[0], 0);
    length = 8;
    EXPECT_EQ(dcm::copyRawValue(*e, nullptr, length, 2, 0), Status::VRNotMatchValue);
}

TEST(CopyNthValue, EmptyValuesAndBounds) {
    auto e = makeTextElem(0x0008, 0x0060, dcm::vr::CS, "AB\\\\CD\\");
    char out[4];
    ASSERT_TRUE(dcm::DCMCopyNthValue(*e, out, sizeof out, 0));
    EXPECT_STREQ(out, "AB");
    ASSERT_TRUE(dcm::DCMCopyNthValue(*e, out, sizeof out, 1));
    EXPECT_STREQ(out, "");
    ASSERT_TRUE(dcm::DCMCopyNthValue(*e, out, sizeof out, 2));
    EXPECT_STREQ(out, "CD");
    ASSERT_TRUE(dcm::DCMCopyNthValue(*e, out, sizeof out, 3));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(dcm::DCMCopyNthValue(*e, out, sizeof out, 4));

    auto longText = makeTextElem(0x0008, 0x0060, dcm::vr::CS, "ABCDEFG");
    // The copy is cut to the buffer size less one: ABC plus its terminator.
    ASSERT_TRUE(dcm::DCMCopyNthValue(*longText, out, sizeof out, 0));
    EXPECT_STREQ(out, "ABC");
}

TEST(SwapBytes, RefusesPartialUnits) {
    uint8_t b[6] = {1, 2, 3, 4, 5, 6};
    // Zero bytes and a null buffer are both accepted; 6 bytes are not whole 4-byte units, so that
    // call fails and leaves the bytes alone.
    EXPECT_TRUE(dcm::DCMSwapBytes(4, 0, b));
    EXPECT_TRUE(dcm::DCMSwapBytes(4, 4, nullptr));
    EXPECT_FALSE(dcm::DCMSwapBytes(4, 6, b));
    EXPECT_EQ(b[0], 1);
    ASSERT_TRUE(dcm::DCMSwapBytes(2, 6, b));
    EXPECT_EQ(std::memcmp(b, "\x02\x01\x04\x03\x06\x05", 6), 0);
}

TEST(VRCodes, MakeAndSplit) {
    // The first character is the high byte: 'A' 0x41 and 'E' 0x45 give 0x4145.
    EXPECT_EQ(dcm::DCMMakeVRCode('A', 'E'), 0x4145);
    char a = 0;
    char b = 0;
    dcm::DCMSplitVRCode(0x5351, a, b);
    EXPECT_EQ(a, 'S');
    EXPECT_EQ(b, 'Q');
}

// The VRs of the current standard, and those of them whose explicit header
// has the reserved field and a 32-bit length.
constexpr std::string_view kStandardVRs =
    "AE AS AT CS DA DS DT FD FL IS LO LT OB OD OF OL OV OW PN SH SL SQ SS ST SV TM UC UI UL UN "
    "UR US UT UV";
constexpr std::string_view kLongFormVRs = "OB OD OF OL OV OW SQ SV UC UN UR UT UV";

std::string codesWhere(bool (*keep)(const dcm::VRInfo&)) {
    std::string out;
    // Scans every 16-bit code through findVR; since the first character is the high byte, rising
    // codes give the VRs in alphabetical order, matching the lists above.
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        const dcm::VRInfo* info = dcm::findVR(static_cast<VRCode>(code));
        if (info != nullptr && keep(*info)) {
            char first = 0;
            char second = 0;
            dcm::DCMSplitVRCode(info->code, first, second);
            if (!out.empty()) {
                out += ' ';
            }
            out += first;
            out += second;
        }
    }
    return out;
}

TEST(VRTable, HoldsEveryVROfTheStandardAndNothingElse) {
    EXPECT_EQ(codesWhere([](const dcm::VRInfo&) { return true; }), kStandardVRs);
    EXPECT_EQ(codesWhere([](const dcm::VRInfo& i) { return i.longForm; }), kLongFormVRs);
    // 34 two-letter codes with 33 spaces make 101 characters, and (101 + 1) / 3 = 34 rows.
    EXPECT_EQ(dcm::vrTable().size(), (kStandardVRs.size() + 1) / 3);
    for (const dcm::VRInfo& row : dcm::vrTable()) {
        EXPECT_EQ(dcm::findVR(row.code), &row);
    }
    EXPECT_TRUE(dcm::isLongFormVR(dcm::vr::UR));
    EXPECT_FALSE(dcm::isLongFormVR(dcm::vr::LT));
    EXPECT_FALSE(dcm::isLongFormVR(0));
    // Lowercase letters make a different code, which is not in the table.
    EXPECT_FALSE(dcm::isLongFormVR(dcm::DCMMakeVRCode('o', 'b')));
}

TEST(VRTable, PaddingAndByteOrderFollowTheNatureOfTheValue) {
    for (const dcm::VRInfo& row : dcm::vrTable()) {
        char first = 0;
        char second = 0;
        dcm::DCMSplitVRCode(row.code, first, second);
        SCOPED_TRACE((std::string{first, second}));
        if (row.nature == dcm::VRNature::Text) {
            // Text VRs pad with a space, except UI, which pads with zero, and never swap; all
            // other VRs pad with zero.
            EXPECT_EQ(row.padByte, row.code == dcm::vr::UI ? 0x00 : 0x20);
            EXPECT_EQ(row.swapUnit, 0);
        } else {
            EXPECT_EQ(row.padByte, 0x00);
        }
    }
    // Numbers change byte order by their own size, AT by its two halves.
    const std::pair<VRCode, int> units[] = {
        {dcm::vr::AT, 2}, {dcm::vr::US, 2}, {dcm::vr::SS, 2}, {dcm::vr::OW, 2}, {dcm::vr::UL, 4},
        {dcm::vr::SL, 4}, {dcm::vr::FL, 4}, {dcm::vr::OF, 4}, {dcm::vr::OL, 4}, {dcm::vr::FD, 8},
        {dcm::vr::OD, 8}, {dcm::vr::OV, 8}, {dcm::vr::SV, 8}, {dcm::vr::UV, 8}, {dcm::vr::OB, 0},
        {dcm::vr::UN, 0}, {dcm::vr::SQ, 0}};
    for (const auto& [code, unit] : units) {
        EXPECT_EQ(dcm::findVR(code)->swapUnit, unit) << code;
    }
}

TEST(NewerVRs, ValueRulesOfTheAccessors) {
    uint32_t count = 0;
    auto uc = makeTextElem(0x0008, 0x0119, dcm::vr::UC, "a\\\\b");
    // UC splits on backslashes like CS, a\\b giving three values, while UR counts one value
    // whatever backslashes it holds.
    ASSERT_EQ(dcm::valueCount(*uc, count), Status::Success);
    EXPECT_EQ(count, 3u);
    auto ur = makeTextElem(0x0008, 0x010E, dcm::vr::UR, "http://a/b\\c");
    ASSERT_EQ(dcm::valueCount(*ur, count), Status::Success);
    EXPECT_EQ(count, 1u);

    int32_t v = 0;
    double d = 0;
    Bytes sv;
    sv.u32le(0xFFFFFFFE).u32le(0xFFFFFFFF).u32le(0).u32le(1);  // -2, then 2^32
    auto svElem = makeElem(0x0018, 0x9219, dcm::vr::SV, sv.vec());
    ASSERT_EQ(dcm::valueCount(*svElem, count), Status::Success);
    EXPECT_EQ(count, 2u);
    // An SV value that fits 32 bits is returned; 2^32 does not and is refused as an int, but
    // floatValue gives it exactly.
    ASSERT_EQ(dcm::intValue(*svElem, v, 0, 2, 0), Status::Success);
    EXPECT_EQ(v, -2);
    EXPECT_EQ(dcm::intValue(*svElem, v, 1, 2, 0), Status::VRNotMatchValue);
    ASSERT_EQ(dcm::floatValue(*svElem, d, 1, 2, 0), Status::Success);
    EXPECT_EQ(d, 4294967296.0);

    Bytes uv;
    uv.u32be(0).u32be(0xFFFFFFFF).u32be(1).u32be(0);  // big endian: 2^32 - 1, then 2^32
    auto uvElem = makeElem(0x0018, 0x921A, dcm::vr::UV, uv.vec());
    ASSERT_EQ(dcm::intValue(*uvElem, v, 0, 4, 0), Status::Success);
    EXPECT_EQ(v, -1);  // the 32-bit pattern, as UL gives it
    EXPECT_EQ(dcm::intValue(*uvElem, v, 1, 4, 0), Status::VRNotMatchValue);
    ASSERT_EQ(dcm::floatValue(*uvElem, d, 1, 4, 0), Status::Success);
    EXPECT_EQ(d, 4294967296.0);

    // OD, OL and OV swap by their value size; like the other O* VRs they are one value.
    const std::pair<VRCode, const char*> swapped[] = {
        {dcm::vr::OD, "\x08\x07\x06\x05\x04\x03\x02\x01"},
        {dcm::vr::OL, "\x04\x03\x02\x01\x08\x07\x06\x05"},
        {dcm::vr::OV, "\x08\x07\x06\x05\x04\x03\x02\x01"}};
    for (const auto& [code, expected] : swapped) {
        auto e = makeElem(0x0009, 0x1000, code, {1, 2, 3, 4, 5, 6, 7, 8});
        ASSERT_EQ(dcm::valueCount(*e, count), Status::Success);
        EXPECT_EQ(count, 1u);
        uint8_t out[8] = {};
        uint32_t length = sizeof out;
        ASSERT_EQ(dcm::copyRawValue(*e, out, length, 4, 0), Status::Success);
        EXPECT_EQ(std::memcmp(out, expected, 8), 0) << code;
    }
}

TEST(Elem, CreateRoundsOddLengthsUpAndZeroesTheExtraByte) {
    // Create with a value rounds the odd length 5 up to 6 and zeroes the added byte; the VR starts
    // at 0 and there are no items.
    auto e = dcm::DCMElem::Create(0x0010, 0x0010, 5, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->length, 6u);
    ASSERT_NE(e->value(), nullptr);
    EXPECT_EQ(e->value()[5], 0);
    EXPECT_EQ(e->vr, 0);
    EXPECT_FALSE(e->hasItems());
    auto bare = dcm::DCMElem::Create(0x0010, 0x0010, 4, false);
    ASSERT_NE(bare, nullptr);
    // Without allocation the element has no value buffer; an undefined length with allocation
    // gives no element at all.
    EXPECT_EQ(bare->value(), nullptr);
    EXPECT_EQ(dcm::DCMElem::Create(0x0010, 0x0010, dcm::kUndefinedLength, true), nullptr);
}

// Small values live inside the element, larger ones on the heap; either way
// the element owns them and hands out a copy that holds the bytes.
TEST(Elem, ValuesInsideAndOnTheHeapAreOwnedAndHandedOut) {
    for (const uint32_t n :
         {0u, 4u, dcm::DCMElem::kInlineValue, dcm::DCMElem::kInlineValue + 2, 4096u}) {
        auto e = dcm::DCMElem::Create(0x0010, 0x0010, n, true);
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->value(), nullptr) << n;
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(e->value()[i], 0) << n;
            e->value()[i] = static_cast<uint8_t>(i + 1);
        }
        EXPECT_TRUE(e->ownsValue());
        // Releasing hands the bytes to the caller and leaves the element without a value, so a
        // second release gives null.
        const std::unique_ptr<uint8_t[]> out = e->releaseValue();
        ASSERT_NE(out, nullptr) << n;
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(out[i], static_cast<uint8_t>(i + 1)) << n;
        }
        EXPECT_EQ(e->value(), nullptr);
        EXPECT_FALSE(e->ownsValue());
        EXPECT_EQ(e->releaseValue(), nullptr);
    }
    auto e = dcm::DCMElem::Create(0x0010, 0x0010, 0, false);
    ASSERT_NE(e, nullptr);
    uint8_t* heap = e->allocateValue(100);
    std::memset(heap, 7, 100);
    // A second allocateValue replaces the first buffer with a new one, which becomes the value.
    uint8_t* inside = e->allocateValue(2);
    EXPECT_NE(inside, heap);
    EXPECT_EQ(e->value(), inside);
    uint8_t borrowed[2] = {1, 2};
    // A borrowed value is not owned, so releaseValue gives nothing back.
    e->setBorrowedValue(borrowed);
    EXPECT_FALSE(e->ownsValue());
    EXPECT_EQ(e->releaseValue(), nullptr);
}

}  // namespace
