/*
 * Checks the encoding side of DCMAssociation by writing element lists into a CaptureStream and
 * comparing the bytes with ones built by hand through ByteBuilder. The cases cover odd-length
 * padding across five encoder entry points, sequences and item framing with their group lengths,
 * encapsulated fragments, and the switch of kind that EncodeDataSet makes after (0002,0010). They
 * also cover how BuildFileMetaInformation moves group 0002 out of a data set into a new meta list.
 * The expected bytes show that the encoders put a (gggg,0000) group length before each group,
 * write sequences and items with undefined length plus delimiters, and empty the list they are
 * given.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/codec/association.h"
#include "encoder_test_support.h"

namespace dcm {
namespace {

using testing::ByteBuilder;
using testing::Bytes;
using testing::CaptureStream;
using testing::Dump;
using testing::MakeElem;
using testing::PushOrFail;
using testing::PushSequence;

// Encoder tests run without a lookup callback: the VRs written are the ones
// the elements hold.
class NoLookup : public ::testing::Test {
protected:
    // Clears the lookup callback for the fixture's lifetime, so the encoders take the VR each
    // element holds.
    testing::ScopedLookup noLookup_{nullptr};
};
class EncoderSequence : public NoLookup {};
class EncoderPixelData : public NoLookup {};
class EncoderDataSet : public NoLookup {};

// Five encoder entry points. The DataSet variants go through EncodeDataSet with a starting kind.
enum class Encoder { ImplicitLE, ExplicitLE, ExplicitBE, DataSetImplicit, DataSetExplicitLE };

struct EncoderInfo {
    Encoder which;
    const char* name;
    // Together with bigEndian, this picks the header form and byte order that ByteBuilder uses for
    // the expected bytes.
    bool explicitVR;
    bool bigEndian;
};

constexpr EncoderInfo kEncoders[] = {
    {Encoder::ImplicitLE, "ImplicitLE", false, false},
    {Encoder::ExplicitLE, "ExplicitLE", true, false},
    {Encoder::ExplicitBE, "ExplicitBE", true, true},
    {Encoder::DataSetImplicit, "DataSetImplicit", false, false},
    {Encoder::DataSetExplicitLE, "DataSetExplicitLE", true, false},
};

// With no (0002,0010) in the list, EncodeDataSet stays in its starting kind, so each DataSet
// variant must write the same bytes as the matching plain encoder.
bool RunEncoder(DCMAssociation& a, Encoder which, DCMElemList& list, DCMStream& out) {
    switch (which) {
        case Encoder::ImplicitLE:
            return a.EncodeImplicitLE(&list, out);
        case Encoder::ExplicitLE:
            return a.EncodeExplicitLE(&list, out);
        case Encoder::ExplicitBE:
            return a.EncodeExplicitBE(&list, out);
        case Encoder::DataSetImplicit:
            return a.EncodeDataSet(&list, out, TS_IMPLICIT_LE);
        case Encoder::DataSetExplicitLE:
            return a.EncodeDataSet(&list, out, TS_EXPLICIT_LE);
    }
    // Reached only for a value outside the enum; it counts as a failed encode.
    return false;
}

// ---- Odd lengths are padded, by VR ----

struct PadCase {
    const char* name;
    uint16_t group;
    uint16_t element;
    const char* vrText;
    std::string value;
    // UI, OB and UN are padded with NUL, text VRs with a space, and an even or empty value gets no
    // pad.
    std::string written;  // value bytes as written, pad included
    // As written in big endian, where that differs (the element's values are little endian).
    std::string writtenBE = {};
};
void PrintTo(const PadCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case is crossed with all five encoders. UC and UR are long-form text VRs padded with a
// space, and the empty DA stays at length 0.
const PadCase kPadCases[] = {
    {"UI17", 0x0008, 0x0018, "UI", "1.2.3.4.5.6.7.8.9", std::string("1.2.3.4.5.6.7.8.9\0", 18)},
    {"LO5", 0x0010, 0x0020, "LO", "ABCDE", "ABCDE "},
    {"OB3", 0x0009, 0x1010, "OB", std::string("\x01\x02\x03", 3), std::string("\x01\x02\x03\0", 4)},
    {"OW4", 0x0009, 0x1011, "OW", std::string("\x01\x02\x03\x04", 4),
     std::string("\x01\x02\x03\x04", 4), std::string("\x02\x01\x04\x03", 4)},
    {"UN3", 0x0009, 0x1012, "UN", std::string("\x01\x02\x03", 3), std::string("\x01\x02\x03\0", 4)},
    {"UC5", 0x0008, 0x0119, "UC", "ABCDE", "ABCDE "},
    {"UR5", 0x0008, 0x010E, "UR", "http:", "http: "},
    {"Empty", 0x0010, 0x0030, "DA", "", ""},
};

class EncoderPadding : public ::testing::TestWithParam<std::tuple<PadCase, EncoderInfo>> {
protected:
    testing::ScopedLookup noLookup_{nullptr};
};

TEST_P(EncoderPadding, OddValueGetsOnePadByteAndEvenLength) {
    const auto& [c, enc] = GetParam();
    DCMAssociation a;
    DCMElemList list;
    PushOrFail(list,
               MakeElem(c.group, c.element, DCMMakeVRCode(c.vrText[0], c.vrText[1]), c.value));
    CaptureStream out;
    ASSERT_TRUE(RunEncoder(a, enc.which, list, out));
    // A null Pop shows that the encoder took every element out of the list.
    EXPECT_EQ(list.Pop(), nullptr);  // consumed

    const auto padded = static_cast<uint32_t>(c.written.size());
    const std::string vrText = c.vrText;
    // In explicit VR, long-form VRs use a 12-byte header, which changes the group length. LO5
    // gives 8 + 6 = 14, UC5 gives 12 + 6 = 18, and implicit VR always gives 8 + padded.
    const bool longForm = isLongFormVR(DCMMakeVRCode(vrText[0], vrText[1]));
    ByteBuilder b(enc.bigEndian);
    if (enc.explicitVR) {
        // The group's (gggg,0000) UL element comes before the value element, and its length covers
        // the element header plus the padded value.
        b.ex(c.group, 0, "UL", 4).u32((longForm ? 12 : 8) + padded);
        b.ex(c.group, c.element, vrText, padded);
    } else {
        b.im(c.group, 0, 4).u32(8 + padded).im(c.group, c.element, padded);
    }
    // Only when both the big-endian encoder is used and a case has its own big-endian bytes is
    // writtenBE used.
    b.text(enc.bigEndian && !c.writtenBE.empty() ? c.writtenBE : c.written);
    EXPECT_EQ(out.Take(), b.get());
}

INSTANTIATE_TEST_SUITE_P(Cases, EncoderPadding,
                         ::testing::Combine(::testing::ValuesIn(kPadCases),
                                            ::testing::ValuesIn(kEncoders)),
                         [](const ::testing::TestParamInfo<EncoderPadding::ParamType>& p) {
                             // Test names join the case and encoder names, for example
                             // LO5_ExplicitBE.
                             return std::string(std::get<0>(p.param).name) + "_" +
                                    std::get<1>(p.param).name;
                         });

// ---- Sequences ----

std::unique_ptr<DCMElemList> Item(std::unique_ptr<DCMElem> e) {
    // Wraps one element in a list of its own, to serve as one sequence item.
    auto item = std::make_unique<DCMElemList>();
    PushOrFail(*item, std::move(e));
    return item;
}

TEST_F(EncoderSequence, ImplicitTwoItemsAreFramedByDelimiters) {
    DCMAssociation a;
    DCMElemList list;
    std::vector<std::unique_ptr<DCMElemList>> items;
    items.push_back(Item(MakeElem(0x0008, 0x0100, vr::SH, "CODE")));
    items.push_back(Item(MakeElem(0x0008, 0x0104, vr::LO, "MEANING")));
    PushSequence(list, 0x0040, 0xA730, vr::SQ, std::move(items));
    CaptureStream out;
    ASSERT_TRUE(a.EncodeImplicitLE(&list, out));

    ByteBuilder b;
    // 8 for the SQ header, 40 for item one (8 + 24 + 8) and 44 for item two (8 + 28 + 8), plus 8
    // for the sequence delimiter: 100 in all.
    b.im(0x0040, 0, 4).u32(8 + (8 + 24 + 8) + (8 + 28 + 8) + 8);
    b.im(0x0040, 0xA730, 0xFFFFFFFF);
    // Each item gets its own group length. (0008,0000) is 12 for the 8-byte header plus "CODE".
    b.im(0xFFFE, 0xE000, 0xFFFFFFFF).im(0x0008, 0, 4).u32(12);
    b.im(0x0008, 0x0100, 4).text("CODE").im(0xFFFE, 0xE00D, 0);
    b.im(0xFFFE, 0xE000, 0xFFFFFFFF).im(0x0008, 0, 4).u32(16);
    // The 7-byte "MEANING" is padded with a space to 8, so that item's group length is 16.
    b.im(0x0008, 0x0104, 8).text("MEANING ").im(0xFFFE, 0xE00D, 0);
    b.im(0xFFFE, 0xE0DD, 0);
    EXPECT_EQ(out.Take(), b.get());
}

// The group length of a group whose sequence holds long-form elements counts
// their explicit headers too (the list alone would give 58 here).
TEST_F(EncoderSequence, ExplicitGroupLengthCountsNestedLongFormHeaders) {
    DCMAssociation a;
    DCMElemList list;
    std::vector<std::unique_ptr<DCMElemList>> items;
    items.push_back(Item(MakeElem(0x0042, 0x0011, vr::OB, std::string("\x01\x02", 2))));
    PushSequence(list, 0x0040, 0xA730, vr::SQ, std::move(items));
    CaptureStream out;
    ASSERT_TRUE(a.EncodeExplicitLE(&list, out));

    ByteBuilder b;
    // 12 for the SQ header, 8 for the item header, 26 for the inner group length element plus the
    // 14-byte OB element, 8 for the item delimiter and 8 for the sequence delimiter: 62.
    b.ex(0x0040, 0, "UL", 4).u32(12 + 8 + (12 + 14) + 8 + 8);
    b.ex(0x0040, 0xA730, "SQ", 0xFFFFFFFF);
    // The inner group length is 14: the 12-byte long OB header plus 2 value bytes.
    b.im(0xFFFE, 0xE000, 0xFFFFFFFF).ex(0x0042, 0, "UL", 4).u32(14);
    b.ex(0x0042, 0x0011, "OB", 2).text(std::string("\x01\x02", 2));
    b.im(0xFFFE, 0xE00D, 0).im(0xFFFE, 0xE0DD, 0);
    EXPECT_EQ(out.Take(), b.get());
}

// Items hang on an element whose VR is not SQ (an unknown private sequence
// read in implicit VR): in explicit VR it still comes out as a readable
// sequence, with an undefined length.
TEST_F(EncoderSequence, ExplicitItemsOnNonSequenceVRAreWrittenAsSequence) {
    DCMAssociation a;
    DCMElemList list;
    std::vector<std::unique_ptr<DCMElemList>> items;
    // An element with vr::None comes out as UN in explicit VR, with a long 12-byte header, so the
    // byte counts match the OB case above.
    items.push_back(Item(MakeElem(0x0009, 0x1002, vr::None, "AB")));
    PushSequence(list, 0x0009, 0x1001, vr::UN, std::move(items));
    CaptureStream out;
    ASSERT_TRUE(a.EncodeExplicitLE(&list, out));

    ByteBuilder b;
    b.ex(0x0009, 0, "UL", 4).u32(12 + 8 + (12 + 14) + 8 + 8);
    // The VR written is SQ, not the element's UN, and the length is undefined so the items stay
    // framed by delimiters.
    b.ex(0x0009, 0x1001, "SQ", 0xFFFFFFFF);
    b.im(0xFFFE, 0xE000, 0xFFFFFFFF).ex(0x0009, 0, "UL", 4).u32(14);
    b.ex(0x0009, 0x1002, "UN", 2).text("AB");
    b.im(0xFFFE, 0xE00D, 0).im(0xFFFE, 0xE0DD, 0);
    EXPECT_EQ(out.Take(), b.get());
}

TEST_F(EncoderPixelData, FragmentsKeepTheirExactLengths) {
    DCMAssociation a;
    DCMElemList list;
    std::vector<std::unique_ptr<DCMElemList>> items;
    items.push_back(Item(MakeElem(0xFFFE, 0xE000, vr::None, "")));
    items.push_back(Item(MakeElem(0xFFFE, 0xE000, vr::None, "JPEG")));
    items.push_back(Item(MakeElem(0xFFFE, 0xE000, vr::None, "odd")));
    PushSequence(list, 0x7FE0, 0x0010, vr::OB, std::move(items));
    CaptureStream out;
    ASSERT_TRUE(a.EncodeExplicitLE(&list, out));

    ByteBuilder b;
    // 12 + 8 + 12 + 11 + 8 = 51. The fragments are written with their exact lengths, with no pad
    // byte and no group length inside.
    b.ex(0x7FE0, 0, "UL", 4).u32(12 + 8 + (8 + 4) + (8 + 3) + 8);
    b.ex(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
    // Fragments have defined lengths and no item delimiters. The empty first fragment is a bare
    // 8-byte item header with length 0.
    b.im(0xFFFE, 0xE000, 0).im(0xFFFE, 0xE000, 4).text("JPEG").im(0xFFFE, 0xE000, 3).text("odd");
    b.im(0xFFFE, 0xE0DD, 0);
    EXPECT_EQ(out.Take(), b.get());
}

// ---- EncodeDataSet follows (0002,0010) ----

struct SwitchCase {
    const char* name;
    TransferSyntaxKind start;
    // Written as the value of (0002,0010), as the list holds it.
    const char* uid;
    bool explicitAfter;
    // The expected byte order after the switch, which also checks the stream's final write order.
    bool bigAfter;
};
void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

// A trailing space switches to implicit VR just as the NUL-padded UID would.
const SwitchCase kSwitchCases[] = {
    {"ToExplicitBE", TS_EXPLICIT_LE, "1.2.840.10008.1.2.2", true, true},
    {"ToImplicitLE", TS_EXPLICIT_LE, "1.2.840.10008.1.2", false, false},
    {"ImplicitToExplicitLE", TS_IMPLICIT_LE, "1.2.840.10008.1.2.1", true, false},
    {"UidWithTrailingSpace", TS_EXPLICIT_LE, "1.2.840.10008.1.2 ", false, false},
};

class EncoderDataSetSwitch : public ::testing::TestWithParam<SwitchCase> {
protected:
    testing::ScopedLookup noLookup_{nullptr};
};

TEST_P(EncoderDataSetSwitch, GroupsAfterMetaUseTheNamedKind) {
    const SwitchCase& c = GetParam();
    DCMAssociation a;
    DCMElemList list;
    // The elements are pushed out of tag order, but the expected bytes are in tag order: group
    // 0002, then 0008, then 0010.
    PushOrFail(list, MakeElem(0x0010, 0x0010, vr::PN, "DOE^JO"));
    PushOrFail(list, MakeElem(0x0002, 0x0010, vr::UI, c.uid));
    PushOrFail(list, MakeElem(0x0008, 0x0060, vr::CS, "SR"));
    CaptureStream out;
    ASSERT_TRUE(a.EncodeDataSet(&list, out, c.start));
    EXPECT_EQ(list.Pop(), nullptr);

    const std::string uid = c.uid;
    // An odd UID length rounds up by one NUL. "1.2.840.10008.1.2.2" has 19 bytes and becomes 20,
    // while the 18-byte space-padded UID is written unchanged.
    const auto uidLength = static_cast<uint32_t>(uid.size() + uid.size() % 2);
    std::string uidWritten = uid;
    uidWritten.resize(uidLength, '\0');
    // The meta group is always little endian, in the starting kind's VR form.
    ByteBuilder meta(false);
    if (IsExplicitKind(c.start)) {
        meta.ex(0x0002, 0, "UL", 4).u32(8 + uidLength).ex(0x0002, 0x0010, "UI", uidLength);
    } else {
        meta.im(0x0002, 0, 4).u32(8 + uidLength).im(0x0002, 0x0010, uidLength);
    }
    meta.text(uidWritten);
    ByteBuilder rest(c.bigAfter);
    if (c.explicitAfter) {
        // The group lengths are 8 + 2 = 10 for CS "SR" and 8 + 6 = 14 for PN "DOE^JO".
        rest.ex(0x0008, 0, "UL", 4).u32(10).ex(0x0008, 0x0060, "CS", 2).text("SR");
        rest.ex(0x0010, 0, "UL", 4).u32(14).ex(0x0010, 0x0010, "PN", 6).text("DOE^JO");
    } else {
        rest.im(0x0008, 0, 4).u32(10).im(0x0008, 0x0060, 2).text("SR");
        rest.im(0x0010, 0, 4).u32(14).im(0x0010, 0x0010, 6).text("DOE^JO");
    }
    Bytes expected = meta.get();
    expected.insert(expected.end(), rest.get().begin(), rest.get().end());
    EXPECT_EQ(out.Take(), expected);
    // The stream stays big endian after the meta group only when the UID names explicit big
    // endian.
    EXPECT_EQ(out.WriteOrder(), c.bigAfter ? kBigEndian : kLittleEndian);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncoderDataSetSwitch, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(EncoderDataSet, UnknownTransferSyntaxFailsAndKeepsTheRest) {
    DCMAssociation a;
    DCMElemList list;
    PushOrFail(list, MakeElem(0x0002, 0x0010, vr::UI, "1.2.3.99"));
    PushOrFail(list, MakeElem(0x0008, 0x0060, vr::CS, "SR"));
    PushOrFail(list, MakeElem(0x0010, 0x0010, vr::PN, "DOE^JO"));
    CaptureStream out;
    // The unknown UID fails the call only after group 0002 has been taken from the list.
    EXPECT_FALSE(a.EncodeDataSet(&list, out, TS_EXPLICIT_LE));
    // Group 0010 was never reached: it is still in the list.
    int left = 0;
    bool sawPatient = false;
    // Drains what is left, to show that the PN element in group 0010 was never consumed.
    while (auto e = list.Pop()) {
        ++left;
        sawPatient = sawPatient || e->tag() == 0x00100010u;
    }
    EXPECT_TRUE(sawPatient);
    EXPECT_GE(left, 1);
}

TEST_F(EncoderDataSet, EmptyListWritesNothing) {
    DCMAssociation a;
    DCMElemList list;
    CaptureStream out;
    // With no elements there is no group length either, and an empty list counts as success.
    EXPECT_TRUE(a.EncodeDataSet(&list, out, TS_EXPLICIT_LE));
    EXPECT_TRUE(out.Take().empty());
}

// ---- File meta information ----

TEST(FileMetaInformation, ReplacesGroup0002AndCopiesSopUids) {
    DCMAssociation a;
    // Sets the title that shows up as (0002,0016) in the expected meta group.
    ASSERT_TRUE(a.SetCallingAETitle("TARVEX"));
    DCMElemList dataSet;
    PushOrFail(dataSet, MakeElem(0x0002, 0x0010, vr::UI, "1.2.840.10008.1.2.1"));
    PushOrFail(dataSet, MakeElem(0x0002, 0x0013, vr::SH, "OLD"));
    PushOrFail(dataSet, MakeElem(0x0008, 0x0018, vr::UI, "1.2.3.4"));
    PushOrFail(dataSet, MakeElem(0x0010, 0x0010, vr::PN, "DOE^JO"));
    DCMElemList meta;
    // Code 3 gives the implicit little endian UID in the meta group, although the data set's old
    // (0002,0010) named explicit VR.
    ASSERT_TRUE(a.BuildFileMetaInformation(dataSet, meta, 3));

    // Both old group 0002 elements leave the data set, while the other groups stay in it.
    EXPECT_EQ(dataSet.FindElem(0x0002, 0x0010), nullptr);
    EXPECT_EQ(dataSet.FindElem(0x0002, 0x0013), nullptr);
    ASSERT_NE(dataSet.FindElem(0x0008, 0x0018), nullptr);
    ASSERT_NE(dataSet.FindElem(0x0010, 0x0010), nullptr);

    DCMElemList expected;
    PushOrFail(expected, MakeElem(0x0002, 0x0001, vr::OB, std::string("\0\1", 2)));
    PushOrFail(expected, MakeElem(0x0002, 0x0003, vr::UI, std::string("1.2.3.4\0", 8)));
    PushOrFail(expected, MakeElem(0x0002, 0x0010, vr::UI, std::string("1.2.840.10008.1.2\0", 18)));
    std::string classUID = ImplementationClassUID();
    // The class UID gets a NUL pad only when its length is odd, matching what the builder writes.
    if (classUID.size() % 2 != 0) {
        classUID.push_back('\0');
    }
    PushOrFail(expected, MakeElem(0x0002, 0x0012, vr::UI, classUID));
    // The old "OLD" value is replaced by the builder's own version name.
    PushOrFail(expected, MakeElem(0x0002, 0x0013, vr::SH, "MORAV_V01.00"));
    PushOrFail(expected, MakeElem(0x0002, 0x0016, vr::AE, "TARVEX"));
    EXPECT_EQ(Dump(meta), Dump(expected));
}

// A source AE title is written only when there is one: the association's
// blank default would make a value that is nothing but spaces.
TEST(FileMetaInformation, BlankCallingTitleWritesNoSourceTitle) {
    DCMAssociation a;
    DCMElemList dataSet;
    PushOrFail(dataSet, MakeElem(0x0010, 0x0010, vr::PN, "DOE^JO"));
    DCMElemList meta;
    // Code 4 with no calling title set still builds a meta group, but without (0002,0016).
    ASSERT_TRUE(a.BuildFileMetaInformation(dataSet, meta, 4));
    EXPECT_EQ(meta.FindElem(0x0002, 0x0016), nullptr);
    ASSERT_NE(meta.FindElem(0x0002, 0x0010), nullptr);
}

// A DICOMDIR names its media storage SOP class and instance only in its meta
// group: they stay when the data set has no (0008,0016) and (0008,0018),
// while SOP UIDs of the data set win over old meta values.
TEST(FileMetaInformation, KeepsMediaStorageUidsTheDataSetLacks) {
    DCMAssociation a;
    DCMElemList dataSet;
    // The 21-character SOP class UID, given already padded to 22 bytes, has no (0008,0016) in the
    // data set to replace it, so it stays.
    PushOrFail(dataSet, MakeElem(0x0002, 0x0002, vr::UI, std::string("1.2.840.10008.1.3.10\0", 22)));
    // Given unpadded with 7 bytes, this value comes back NUL-padded to 8.
    PushOrFail(dataSet, MakeElem(0x0002, 0x0003, vr::UI, "1.2.3.9"));
    PushOrFail(dataSet, MakeElem(0x0004, 0x1130, vr::CS, "DIR"));
    DCMElemList meta;
    ASSERT_TRUE(a.BuildFileMetaInformation(dataSet, meta, 4));
    const DCMElem* sopClass = meta.FindElem(0x0002, 0x0002);
    const DCMElem* sopInstance = meta.FindElem(0x0002, 0x0003);
    ASSERT_NE(sopClass, nullptr);
    ASSERT_NE(sopInstance, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sopClass->value()), sopClass->length),
              std::string("1.2.840.10008.1.3.10\0", 22));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sopInstance->value()), sopInstance->length),
              std::string("1.2.3.9\0", 8));
    // The DICOMDIR's own meta elements are taken out of the data set as well.
    EXPECT_EQ(dataSet.FindElem(0x0002, 0x0002), nullptr);

    DCMElemList second;
    PushOrFail(second, MakeElem(0x0002, 0x0003, vr::UI, "1.2.3.9"));
    PushOrFail(second, MakeElem(0x0008, 0x0018, vr::UI, "1.2.3.10"));
    DCMElemList secondMeta;
    ASSERT_TRUE(a.BuildFileMetaInformation(second, secondMeta, 4));
    sopInstance = secondMeta.FindElem(0x0002, 0x0003);
    ASSERT_NE(sopInstance, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sopInstance->value()), sopInstance->length),
              "1.2.3.10");
}

TEST(FileMetaInformation, CopiesSopClassWhenPresent) {
    DCMAssociation a;
    DCMElemList dataSet;
    // 29 characters, which is written NUL-padded to 30.
    PushOrFail(dataSet, MakeElem(0x0008, 0x0016, vr::UI, "1.2.840.10008.5.1.4.1.1.88.22"));
    DCMElemList meta;
    ASSERT_TRUE(a.BuildFileMetaInformation(dataSet, meta, 4));
    const DCMElem* sopClass = meta.FindElem(0x0002, 0x0002);
    ASSERT_NE(sopClass, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sopClass->value()), sopClass->length),
              std::string("1.2.840.10008.5.1.4.1.1.88.22\0", 30));
    const DCMElem* syntax = meta.FindElem(0x0002, 0x0010);
    ASSERT_NE(syntax, nullptr);
    // Code 4 gives the explicit little endian UID, 19 bytes padded to 20.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(syntax->value()), syntax->length),
              std::string("1.2.840.10008.1.2.1\0", 20));
    // There is no (0008,0018) in the data set, so no (0002,0003) is written.
    EXPECT_EQ(meta.FindElem(0x0002, 0x0003), nullptr);
}

class FileMetaBadCode : public ::testing::TestWithParam<int> {};

TEST_P(FileMetaBadCode, FailsWithoutTouchingEitherList) {
    DCMAssociation a;
    DCMElemList dataSet;
    PushOrFail(dataSet, MakeElem(0x0002, 0x0010, vr::UI, "1.2.840.10008.1.2"));
    PushOrFail(dataSet, MakeElem(0x0010, 0x0010, vr::PN, "DOE^JO"));
    DCMElemList meta;
    // The meta list starts with an element, to show that a failed call does not clear it.
    PushOrFail(meta, MakeElem(0x0002, 0x0013, vr::SH, "KEEP"));
    const std::string dataBefore = Dump(dataSet);
    const std::string metaBefore = Dump(meta);
    // Each bad code must fail before either list changes, which is checked through their Dump
    // text.
    EXPECT_FALSE(a.BuildFileMetaInformation(dataSet, meta, GetParam()));
    EXPECT_EQ(Dump(dataSet), dataBefore);
    EXPECT_EQ(Dump(meta), metaBefore);
}

// Codes below 2, and the larger values 13 and 100, are all rejected.
INSTANTIATE_TEST_SUITE_P(Codes, FileMetaBadCode, ::testing::Values(-1, 0, 1, 13, 100));

TEST(FileMetaInformation, ImplementationClassUidIsAValidUid) {
    const std::string uid = ImplementationClassUID();
    // Starts with the "2.25." root, fits in 64 characters, and holds only digits and dots with no
    // empty component.
    EXPECT_EQ(uid.rfind("2.25.", 0), 0u);
    EXPECT_LE(uid.size(), 64u);
    EXPECT_EQ(uid.find_first_not_of("0123456789."), std::string::npos);
    EXPECT_EQ(uid.find(".."), std::string::npos);
}

}  // namespace
}  // namespace dcm
