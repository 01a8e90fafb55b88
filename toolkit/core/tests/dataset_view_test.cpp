// Typed reads of the read-only view over hand-made lists (the corpus
// comparison against a drain lives with the codec tests, which read files).
#include "dcm/dataset_view.h"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "dcm/core/elem_list.h"
#include "dcm/core/vr.h"
#include "testing/bytes.h"

namespace {

using dcm::DataSetView;
using dcm::DCMElemList;
using testing_bytes::Bytes;
using testing_bytes::makeElem;

struct TextCase {
    const char* name;
    VRCode vr;
    std::string_view value;
    size_t index;
    std::optional<std::string_view> part;
    std::optional<int64_t> integer;
    std::optional<double> number;
    size_t count;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr TextCase kTextCases[] = {
    {"IsPaddedWithSpaces", dcm::vr::IS, " 12 ", 0, "12", 12, 12.0, 1},
    {"IsSecondOfTwo", dcm::vr::IS, "1\\-20", 1, "-20", -20, -20.0, 2},
    {"IsPastTheLastPart", dcm::vr::IS, "1\\2", 2, std::nullopt, std::nullopt, std::nullopt, 2},
    {"IsNotANumber", dcm::vr::IS, "12a", 0, "12a", std::nullopt, std::nullopt, 1},
    {"DsWithExponentAndSign", dcm::vr::DS, "+1.5e3", 0, "+1.5e3", std::nullopt, 1500.0, 1},
    {"DsEmptyPart", dcm::vr::DS, "\\2.5", 0, "", std::nullopt, std::nullopt, 2},
    {"CsHasNoNumbers", dcm::vr::CS, "7 ", 0, "7", std::nullopt, std::nullopt, 1},
    {"EmptyValue", dcm::vr::LO, "", 0, "", std::nullopt, std::nullopt, 0},
};

class ViewText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ViewText, ReadsPartsAndNumbers) {
    const TextCase& c = GetParam();
    DCMElemList list;
    auto e = makeElem(0x0018, 0x1000, c.vr, Bytes().text(c.value).vec());
    ASSERT_TRUE(list.Push(e));
    const DataSetView view = DataSetView::Of(list);
    ASSERT_EQ(view.size(), 1u);
    EXPECT_EQ(view[0].textPart(c.index), c.part);
    EXPECT_EQ(view[0].integer(c.index), c.integer);
    EXPECT_EQ(view[0].number(c.index), c.number);
    EXPECT_EQ(view[0].valueCount(), c.count);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewText, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& p) { return p.param.name; });

TEST(DataSetView, SortsByTagLeavesGroupLengthsOutAndKeepsTheListWhole) {
    DCMElemList list;
    for (const uint32_t tag : {0x00100020u, 0x00080060u, 0x00100000u, 0x00100010u}) {
        auto e = makeElem(static_cast<uint16_t>(tag >> 16), static_cast<uint16_t>(tag), dcm::vr::LO,
                          Bytes().text("AB").vec());
        ASSERT_TRUE(list.Push(e));
    }
    const DataSetView view = DataSetView::Of(list);
    ASSERT_EQ(view.size(), 3u);
    EXPECT_EQ(view[0].tag(), 0x00080060u);
    EXPECT_EQ(view[1].tag(), 0x00100010u);
    EXPECT_EQ(view[2].tag(), 0x00100020u);
    EXPECT_EQ(view.text(0x00100020), "AB");
    EXPECT_EQ(view.find(0x00100000), nullptr);
    // The list is untouched: a drain still gives every element.
    int popped = 0;
    while (auto e = list.Pop()) {
        ++popped;
    }
    EXPECT_EQ(popped, 5);  // three elements and two group lengths
}

TEST(DataSetView, ReadsBinaryNumbersInTheDataSetsOrder) {
    DCMElemList list;
    auto syntax =
        makeElem(0x0002, 0x0010, dcm::vr::UI, Bytes().text("1.2.840.10008.1.2.2").u8(0).vec());
    auto rows = makeElem(0x0028, 0x0010, dcm::vr::US, Bytes().u16be(512).vec());
    auto slope = makeElem(0x0028, 0x1053, dcm::vr::FD, Bytes().u32be(0x3FF80000).u32be(0).vec());
    auto pointer = makeElem(0x0028, 0x0009, dcm::vr::AT, Bytes().u16be(0x0018).u16be(0x1063).vec());
    for (auto* e : {&syntax, &rows, &slope, &pointer}) {
        ASSERT_TRUE(list.Push(*e));
    }
    const DataSetView view = DataSetView::Of(list);
    EXPECT_TRUE(view.bigEndian());
    EXPECT_EQ(view.integer(0x00280010), 512);
    EXPECT_EQ(view.number(0x00281053), 1.5);
    EXPECT_EQ(view.integer(0x00280009), 0x00181063);
    EXPECT_EQ(view.integer(0x00280010, 1), std::nullopt);
}

// The 64-bit VRs: SV in full; a UV past the signed range only as a number.
TEST(DataSetView, ReadsSixtyFourBitIntegers) {
    DCMElemList list;
    auto sv = makeElem(0x0072, 0x0082, dcm::vr::SV,
                       Bytes().u32le(0xFFFFFFFE).u32le(0xFFFFFFFF).u32le(0).u32le(1).vec());
    auto uv = makeElem(0x0072, 0x0083, dcm::vr::UV, Bytes().u32le(0).u32le(0x80000000).vec());
    ASSERT_TRUE(list.Push(sv));
    ASSERT_TRUE(list.Push(uv));
    const DataSetView view = DataSetView::Of(list);
    EXPECT_EQ(view.integer(0x00720082, 0), -2);
    EXPECT_EQ(view.integer(0x00720082, 1), int64_t{1} << 32);
    EXPECT_EQ(view.integer(0x00720083), std::nullopt);
    EXPECT_EQ(view.number(0x00720083), 9223372036854775808.0);
}

// The traits readers write values by: the cases where a VR's bytes and its
// numbers part ways (OF and OD are words kept as they are, not floats; IS and
// DS are text; AT is a tag; the 64-bit integers are their own kind).
struct TraitsCase {
    const char* name;
    VRCode vr;
    dcm::VRTraits::Nature nature;
    dcm::VRTraits::Numbers numbers;
    bool charset;
    bool singleValued;
};

void PrintTo(const TraitsCase& c, std::ostream* os) {
    *os << c.name;
}

using Nature = dcm::VRTraits::Nature;
using Numbers = dcm::VRTraits::Numbers;
constexpr TraitsCase kTraitsCases[] = {
    {"Float32", dcm::vr::FL, Nature::Binary, Numbers::Float32, false, false},
    {"Float64", dcm::vr::FD, Nature::Binary, Numbers::Float64, false, false},
    {"FloatWordsAreBytes", dcm::vr::OF, Nature::Binary, Numbers::None, false, true},
    {"DoubleWordsAreBytes", dcm::vr::OD, Nature::Binary, Numbers::None, false, true},
    {"SignedShort", dcm::vr::SS, Nature::Binary, Numbers::Signed, false, false},
    {"UnsignedLong", dcm::vr::UL, Nature::Binary, Numbers::Unsigned, false, false},
    {"Signed64", dcm::vr::SV, Nature::Binary, Numbers::Signed64, false, false},
    {"Unsigned64", dcm::vr::UV, Nature::Binary, Numbers::Unsigned64, false, false},
    {"Tag", dcm::vr::AT, Nature::Binary, Numbers::Tag, false, false},
    {"Unknown", dcm::vr::UN, Nature::Binary, Numbers::None, false, true},
    {"IntegerText", dcm::vr::IS, Nature::Text, Numbers::None, false, false},
    {"DecimalText", dcm::vr::DS, Nature::Text, Numbers::None, false, false},
    {"LongTextIsOneValue", dcm::vr::LT, Nature::Text, Numbers::None, true, true},
    {"PersonName", dcm::vr::PN, Nature::Text, Numbers::None, true, false},
    {"Uid", dcm::vr::UI, Nature::Text, Numbers::None, false, false},
    {"Sequence", dcm::vr::SQ, Nature::Sequence, Numbers::None, false, true},
};

class ViewTraits : public ::testing::TestWithParam<TraitsCase> {};

TEST_P(ViewTraits, DescribesTheVR) {
    const TraitsCase& c = GetParam();
    const std::optional<dcm::VRTraits> traits = dcm::vrTraits(c.vr);
    ASSERT_TRUE(traits.has_value());
    EXPECT_EQ(traits->nature, c.nature);
    EXPECT_EQ(traits->numbers, c.numbers);
    EXPECT_EQ(traits->charset, c.charset);
    EXPECT_EQ(traits->singleValued, c.singleValued);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewTraits, ::testing::ValuesIn(kTraitsCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(ViewTraits, CodesOutsideTheTableHaveNone) {
    EXPECT_EQ(dcm::vrTraits(0), std::nullopt);
    EXPECT_EQ(dcm::vrTraits(dcm::DCMMakeVRCode('Z', 'Z')), std::nullopt);
    EXPECT_EQ(dcm::vrTraits(dcm::DCMMakeVRCode('o', 'b')), std::nullopt);
}

// An element is read through its handle; a list handle or an empty one is
// not an element.
TEST(ElementView, ReadsAnElementHandle) {
    auto rows = makeElem(0x0028, 0x0010, dcm::vr::US, Bytes().u16be(512).vec());
    const DCMHandle elem{DCM_KIND_ELEM, rows.get()};

    const std::optional<dcm::ElementView> big = dcm::ElementView::FromHandle(&elem, true);
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(big->tag(), 0x00280010u);
    EXPECT_EQ(big->length(), 2u);
    EXPECT_EQ(big->bytes()[0], 0x02);
    EXPECT_EQ(big->integer(), 512);
    EXPECT_EQ(dcm::ElementView::FromHandle(&elem, false)->integer(), 0x0002);

    DCMElemList list;
    const DCMHandle listHandle{DCM_KIND_ELEMLIST, &list};
    EXPECT_EQ(dcm::ElementView::FromHandle(&listHandle, false), std::nullopt);
    const DCMHandle empty{DCM_KIND_ELEM, nullptr};
    EXPECT_EQ(dcm::ElementView::FromHandle(&empty, false), std::nullopt);
    EXPECT_EQ(dcm::ElementView::FromHandle(nullptr, false), std::nullopt);
}

}  // namespace
