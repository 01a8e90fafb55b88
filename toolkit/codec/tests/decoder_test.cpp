// The decoder family on small hand-built data sets: the transfer-syntax switch after the meta
// group, sequences and items in both length forms, encapsulated pixel data, header forms, the
// virtual steps, and the sound answers to bad data (lengths, truncation, depth).
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/codec/association.h"
#include "dcm/core/toolkit.h"
#include "dcm/dcm_api.h"
#include "testing/deflate.h"
#include "testing/describe.h"
#include "testing/dicom_bytes.h"
#include "testing/test_dictionary.h"

namespace {

using codec_testing::Hex;

using codec_testing::DataSet;
using codec_testing::kUndefined;
using codec_testing::MakeFile;
using codec_testing::RawDeflate;
using dcm::DescribeDecodeError;
using Form = DataSet::Form;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

// Fixture for the decoder tests. SetUp registers the bundled dictionary and points the association
// at the toolkit dictionary, so implicit VR data can be given VRs by tag.
class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        // An ASSERT in SetUp stops the test before its body runs if registration fails, and the
        // reason is streamed into the failure message.
        ASSERT_TRUE(codec_testing::RegisterBundledDictionary(&reason)) << reason;
        (void)association_.SetDictionary(&dcm::toolkitDictionary(), false);
    }

    // Decodes a data set (no preamble) in the given starting kind; true on success.
    bool Decode(const std::vector<uint8_t>& bytes, dcm::TransferSyntaxKind kind) {
        // Each call starts a new list, so after a failed decode list_ holds only what was decoded
        // before the failure. The bad-data tests use this through Described().
        list_ = std::make_unique<dcm::DCMElemList>();
        // The stream takes a non-const pointer, hence the const_cast. The size is cut to 32 bits
        // and the stream starts as little endian whatever kind is passed.
        dcm::DCMMemoryStream stream(const_cast<uint8_t*>(bytes.data()),
                                    static_cast<uint32_t>(bytes.size()), dcm::kLittleEndian);
        // On failure the cause stays in association_.LastDecodeError(), and later assertions read
        // it from there.
        return association_.DecodeDataSet(stream, list_.get(), kind);
    }
    // Reads a whole file from memory as DCM_ReadMemory does.
    bool Read(const std::vector<uint8_t>& file) {
        // ReadMemory returns null on failure, which leaves list_ null, so Described() must not
        // follow a failed Read.
        list_ = association_.ReadMemory(file);
        return list_ != nullptr;
    }
    // Going by the expectations, each element is one line: tag, VR, length and hex value, or "SQ"
    // for an element that holds items. Items show as "- item", and each nesting level adds two
    // spaces. Top-level lines come out in tag order, not in the order they were written.
    Lines Described() { return codec_testing::Describe(*list_); }

    dcm::DCMAssociation association_;
    std::unique_ptr<dcm::DCMElemList> list_;
};

// --- The switch after the meta group ---

struct SwitchCase {
    const char* name;
    // Raw bytes go into MakeFile unchanged, so a trailing NUL or space counts toward the value
    // length.
    std::string uidValue;  // (0002,0010) value bytes, padding included
    Form body;             // how the data set after the meta group is written
    // Whether Read is expected to succeed; when it is false, the test stops after that check.
    bool decodes;
};

// Lets gtest print a failing case by its name rather than by its fields.
std::ostream& operator<<(std::ostream& os, const SwitchCase& c) {
    return os << c.name;
}

class TransferSyntaxSwitch : public DecoderTest,
                             public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(TransferSyntaxSwitch, ReadsTheDataSetInTheNamedKind) {
    const SwitchCase& c = GetParam();
    DataSet body(c.body);
    // Both byte orders encode the same US value, 0x0201 (513): bytes 02 01 in big endian and 01 02
    // in little endian.
    body.elem(0x0010, 0x0010, "PN", "Doe^John")
        .elem(0x0028, 0x0010, "US",
              c.body == Form::ExplicitBE ? std::vector<uint8_t>{0x02, 0x01}
                                         : std::vector<uint8_t>{0x01, 0x02});
    // Cases that are expected to fail stop here, because Described() would dereference a null
    // list.
    ASSERT_EQ(Read(MakeFile(c.uidValue, body.bytes())), c.decodes);
    if (!c.decodes) {
        return;
    }
    const Lines lines = Described();
    // The first two lines belong to the meta group that MakeFile writes and are not checked; the
    // last two are the body elements.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "0010,0010 PN 8 " + Hex("Doe^John"));
    // Values keep the byte order they had in the data.
    EXPECT_EQ(lines[3], c.body == Form::ExplicitBE ? "0028,0010 US 2 0201" : "0028,0010 US 2 0102");
}

// One NUL or one space of padding is accepted, but two spaces are not. A JPEG baseline UID gets an
// explicit little endian body. An unknown UID and a 64-byte value of digits both make Read fail.
// The "s" suffix keeps the embedded NUL in the string.
const SwitchCase kSwitchCases[] = {
    {"implicit", "1.2.840.10008.1.2\0"s, Form::Implicit, true},
    {"explicit_le", "1.2.840.10008.1.2.1\0"s, Form::ExplicitLE, true},
    {"explicit_be", "1.2.840.10008.1.2.2\0"s, Form::ExplicitBE, true},
    {"space_padded", "1.2.840.10008.1.2 ", Form::Implicit, true},
    {"jpeg_baseline_reads_explicit_le", "1.2.840.10008.1.2.4.50", Form::ExplicitLE, true},
    {"two_spaces", "1.2.840.10008.1.2  ", Form::Implicit, false},
    {"unknown_uid", "1.2.3.4", Form::ExplicitLE, false},
    {"sixty_four_bytes", std::string(64, '1'), Form::ExplicitLE, false},
};

// The test names come from the case names, for example Kinds/TransferSyntaxSwitch.explicit_be/0.
INSTANTIATE_TEST_SUITE_P(Kinds, TransferSyntaxSwitch, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& p) { return std::string(p.param.name); });

// With no (0002,0010) in the data, the whole set is read in the kind the call started with.
TEST_F(DecoderTest, WithoutTransferSyntaxTheStartingKindHolds) {
    DataSet body(Form::Implicit);
    body.elem(0x0008, 0x0060, "CS", "SR").elem(0x0010, 0x0010, "PN", "A^B ");
    ASSERT_TRUE(Decode(body.bytes(), dcm::TS_IMPLICIT_LE));
    EXPECT_EQ(Described(), (Lines{"0008,0060 CS 2 " + Hex("SR"), "0010,0010 PN 4 " + Hex("A^B ")}));
}

// The UID names implicit VR, yet (0002,0013) after it is still read as explicit VR. Only the first
// element outside group 0002, (0008,0060), is read in the new kind.
TEST_F(DecoderTest, MetaElementsAfterTheTransferSyntaxDoNotSwitch) {
    DataSet meta(Form::ExplicitLE);
    meta.elem(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2\0", 18))
        .elem(0x0002, 0x0013, "SH", "IMPL");
    DataSet body(Form::Implicit);
    body.elem(0x0008, 0x0060, "CS", "SR");
    std::vector<uint8_t> bytes = meta.bytes();
    bytes.insert(bytes.end(), body.bytes().begin(), body.bytes().end());
    ASSERT_TRUE(Decode(bytes, dcm::TS_EXPLICIT_LE));
    const Lines lines = Described();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "0002,0013 SH 4 " + Hex("IMPL"));
    EXPECT_EQ(lines[2], "0008,0060 CS 2 " + Hex("SR"));
}

// --- Sequences, items, pixel data ---

DataSet NestedSequence(bool definedLengths) {
    // Builds an SQ with two identical items, each holding one SH element, and then a UT element.
    // definedLengths picks between explicit lengths and item and sequence delimiters.
    DataSet inner(Form::ExplicitLE);
    inner.elem(0x0008, 0x0100, "SH", "CODE");
    DataSet item(Form::ExplicitLE);
    if (definedLengths) {
        // The item length is the size of the inner element alone: an 8-byte header plus 4 value
        // bytes, so 12.
        item.item(inner.size()).raw(inner.bytes());
    } else {
        item.item().raw(inner.bytes()).itemEnd();
    }
    DataSet ds(Form::ExplicitLE);
    if (definedLengths) {
        // The sequence length is twice the item size because the same item bytes are appended
        // twice.
        ds.header(0x0040, 0xA043, "SQ", item.size() * 2).raw(item.bytes()).raw(item.bytes());
    } else {
        ds.header(0x0040, 0xA043, "SQ", kUndefined)
            .raw(item.bytes())
            .raw(item.bytes())
            .sequenceEnd();
    }
    ds.elem(0x0040, 0xA160, "UT", "text");
    return ds;
}

// Both length forms must give the same lines, so the delimiters leave no trace in the decoded
// list.
TEST_F(DecoderTest, DefinedAndUndefinedLengthSequencesDecodeAlike) {
    const Lines expected = {"0040,a043 SQ SQ",
                            "- item",
                            "  0008,0100 SH 4 " + Hex("CODE"),
                            "- item",
                            "  0008,0100 SH 4 " + Hex("CODE"),
                            "0040,a160 UT 4 " + Hex("text")};
    ASSERT_TRUE(Decode(NestedSequence(false).bytes(), dcm::TS_EXPLICIT_LE));
    EXPECT_EQ(Described(), expected);
    ASSERT_TRUE(Decode(NestedSequence(true).bytes(), dcm::TS_EXPLICIT_LE));
    EXPECT_EQ(Described(), expected);
}

// A zero-length SQ still decodes as an SQ entry with no item lines. The UT written after it sorts
// first by tag.
TEST_F(DecoderTest, EmptySequenceHasNoValueAndNoItems) {
    DataSet ds(Form::ExplicitLE);
    ds.header(0x0040, 0xA730, "SQ", 0).elem(0x0040, 0xA160, "UT", "x ");
    ASSERT_TRUE(Decode(ds.bytes(), dcm::TS_EXPLICIT_LE));
    EXPECT_EQ(Described(), (Lines{"0040,a160 UT 2 " + Hex("x "), "0040,a730 SQ SQ"}));
}

// The (0008,0000) group length does not appear in the result. The delimiter at the top level ends
// decoding with success, so the PN after it is never read.
TEST_F(DecoderTest, TopLevelDelimiterEndsTheDataSetAndGroupLengthsAreDropped) {
    DataSet ds(Form::ExplicitLE);
    ds.elem(0x0008, 0x0000, "UL", std::vector<uint8_t>{10, 0, 0, 0})
        .elem(0x0008, 0x0060, "CS", "SR")
        .sequenceEnd()
        .elem(0x0010, 0x0010, "PN", "After^Delimiter");
    ASSERT_TRUE(Decode(ds.bytes(), dcm::TS_EXPLICIT_LE));
    EXPECT_EQ(Described(), (Lines{"0008,0060 CS 2 " + Hex("SR")}));
}

// Each fragment becomes an item holding one (FFFE,E000) element with the fragment bytes. This
// includes the zero-length first fragment, which shows with an empty value.
TEST_F(DecoderTest, EncapsulatedPixelDataBecomesOneItemPerFragment) {
    DataSet ds(Form::ExplicitLE);
    ds.header(0x7FE0, 0x0010, "OB", kUndefined)
        .item(0)
        .item(4)
        .raw("abcd")
        .item(2)
        .raw("ef")
        .sequenceEnd();
    ASSERT_TRUE(Decode(ds.bytes(), dcm::TS_EXPLICIT_LE));
    EXPECT_EQ(Described(), (Lines{"7fe0,0010 OB SQ", "- item", "  fffe,e000 -- 0 ", "- item",
                                  "  fffe,e000 -- 4 " + Hex("abcd"), "- item",
                                  "  fffe,e000 -- 2 " + Hex("ef")}));

    // The same fragments without the closing (FFFE,E0DD) make the decode fail.
    DataSet cut(Form::ExplicitLE);
    cut.header(0x7FE0, 0x0010, "OB", kUndefined).item(0).item(4).raw("abcd");
    EXPECT_FALSE(Decode(cut.bytes(), dcm::TS_EXPLICIT_LE)) << "no sequence delimitation";
}

// The outer element is explicit VR, but the items inside the UN value are built in implicit form.
// They decode as items all the same, and reading picks up again at the explicit LO after the
// sequence delimiter.
TEST_F(DecoderTest, UnknownVRWithUndefinedLengthHoldsImplicitContent) {
    // A private sequence written as UN: its items are implicit VR little endian.
    DataSet content(Form::Implicit);
    content.item().elem(0x0008, 0x0100, "SH", "CODE").itemEnd().sequenceEnd();
    DataSet ds(Form::ExplicitLE);
    ds.header(0x0029, 0x1010, "UN", kUndefined)
        .raw(content.bytes())
        .elem(0x0029, 0x1020, "LO", "next");
    ASSERT_TRUE(Decode(ds.bytes(), dcm::TS_EXPLICIT_LE));
    EXPECT_EQ(Described(), (Lines{"0029,1010 UN SQ", "- item", "  0008,0100 SH 4 " + Hex("CODE"),
                                  "0029,1020 LO 4 " + Hex("next")}));
}

// UC uses the long header (2 reserved bytes and a 32-bit length), while the unknown ZZ uses the
// 16-bit one. If either header were read in the wrong form, the PN after it would not line up.
TEST_F(DecoderTest, HeaderFormFollowsTheVR) {
    DataSet ds(Form::ExplicitLE);
    ds.elem(0x0008, 0x0119, "UC", "long code")  // newer long-form VR: 32-bit length
        .elem(0x0009, 0x0010, "ZZ", "ab")       // unknown VR: 16-bit length
        .elem(0x0010, 0x0010, "PN", "X");
    ASSERT_TRUE(Decode(ds.bytes(), dcm::TS_EXPLICIT_LE));
    EXPECT_EQ(Described(), (Lines{"0008,0119 UC 9 " + Hex("long code"),
                                  "0009,0010 ZZ 2 " + Hex("ab"), "0010,0010 PN 1 " + Hex("X")}));
}

// In implicit data the SQ text passed to elem() is not written. By the test's name the dictionary
// treats these tags as sequences, but their values hold no item, so each comes back as UN with its
// bytes unchanged.
TEST_F(DecoderTest, ImplicitValueThatTheDictionaryCallsASequenceButHoldsNoItemStaysAValue) {
    DataSet ds(Form::Implicit);
    // The last value is shorter than an item header: no items can be in it either.
    ds.elem(0x0040, 0xA170, "SQ", "NAMED TYPE")
        .elem(0x0040, 0xA160, "UT", "text")
        .elem(0x0040, 0xA730, "SQ", "AB")
        .elem(0x0040, 0xA731, "SQ", "C ");
    ASSERT_TRUE(Decode(ds.bytes(), dcm::TS_IMPLICIT_LE));
    EXPECT_EQ(Described(),
              (Lines{"0040,a160 UT 4 " + Hex("text"), "0040,a170 UN 10 " + Hex("NAMED TYPE"),
                     "0040,a730 UN 2 " + Hex("AB"), "0040,a731 UN 2 " + Hex("C ")}));
}

// A derived association replaces one step; nested content reaches it through the virtual table.
class CountingAssociation : public dcm::DCMAssociation {
public:
    // Counts calls and then forwards to the base step, so decoding works as usual.
    bool DecodeExplicitContent(dcm::DCMStream& stream, dcm::DCMElemList* list) override {
        ++calls;
        return DCMAssociation::DecodeExplicitContent(stream, list);
    }
    int calls = 0;
};

// A count of 3 means the top-level data set does not go through this step. Only content nested
// under the sequence reaches the override.
TEST_F(DecoderTest, NestedContentGoesThroughTheVirtualStep) {
    CountingAssociation counting;
    const auto bytes = NestedSequence(false).bytes();
    dcm::DCMMemoryStream stream(const_cast<uint8_t*>(bytes.data()),
                                static_cast<uint32_t>(bytes.size()), dcm::kLittleEndian);
    dcm::DCMElemList list;
    ASSERT_TRUE(counting.DecodeDataSet(stream, &list, dcm::TS_EXPLICIT_LE));
    EXPECT_EQ(counting.calls, 3);  // the sequence's content and each of its two items
}

// --- Bad data ---

TEST_F(DecoderTest, LengthBeyondTheDataStopsBeforeAllocating) {
    DataSet ds(Form::ExplicitLE);
    // The CS element takes 8 + 2 = 10 bytes, so the OB header starts at byte 10. It declares
    // 0xC0000000 = 3221225472 bytes, but only "xx" (2 bytes) follows.
    ds.elem(0x0008, 0x0060, "CS", "SR").header(0x7FE0, 0x0010, "OB", 0xC0000000u).raw("xx");
    EXPECT_FALSE(Decode(ds.bytes(), dcm::TS_EXPLICIT_LE));
    EXPECT_EQ(DescribeDecodeError(association_.LastDecodeError()),
              "value of (7FE0,0010) at byte 10 runs past the end of the file (3221225472 bytes "
              "declared, 2 left)");
    DataSet item(Form::ExplicitLE);
    // An item inside an undefined-length SQ declares 0x7FFFFFF0 bytes with 4 left. The decode
    // fails as FileIncomplete, but the SQ and an empty item stay in the list.
    item.header(0x0040, 0xA730, "SQ", kUndefined).item(0x7FFFFFF0u).raw("abcd");
    EXPECT_FALSE(Decode(item.bytes(), dcm::TS_EXPLICIT_LE));
    EXPECT_EQ(association_.LastDecodeError().status, dcm::Status::FileIncomplete);
    EXPECT_EQ(Described(), (Lines{"0040,a730 SQ SQ", "- item"}));
}

TEST_F(DecoderTest, CutOffHeaderEndsTheDataEarlyAndKeepsTheElementsBefore) {
    DataSet ds(Form::ExplicitLE);
    // Only tag and VR are written, so the 2-byte length is missing and the header ends at 6 of its
    // 8 bytes.
    ds.elem(0x0008, 0x0060, "CS", "SR").u16(0x0010).u16(0x0010).raw("PN");  // 6 of 8 bytes
    EXPECT_FALSE(Decode(ds.bytes(), dcm::TS_EXPLICIT_LE));
    EXPECT_EQ(association_.LastDecodeError().status, dcm::Status::FileIncomplete);
    EXPECT_EQ(Described(), (Lines{"0008,0060 CS 2 " + Hex("SR")}));

    DataSet longForm(Form::ExplicitLE);
    // UT needs the 12-byte long header. After the tag, the VR and the reserved u16(0), the single
    // u16(4) is only half of the 32-bit length, so 10 of 12 bytes are present.
    longForm.elem(0x0008, 0x0060, "CS", "SR").u16(0x0040).u16(0xA160).raw("UT").u16(0).u16(4);
    EXPECT_FALSE(Decode(longForm.bytes(), dcm::TS_EXPLICIT_LE));  // 10 of 12 bytes
    EXPECT_EQ(DescribeDecodeError(association_.LastDecodeError()),
              "the header of (0040,A160) at byte 10 is cut off by the end of the file (10 of 12 "
              "bytes)");
    EXPECT_EQ(Described(), (Lines{"0008,0060 CS 2 " + Hex("SR")}));
}

TEST_F(DecoderTest, LeftoverBytesOfAWholeItemEndOnlyTheItem) {
    // The item holds an element and 3 bytes that make no header; the data go on after it.
    DataSet content(Form::ExplicitLE);
    // The item content is 15 bytes: 12 for the SH element and 3 leftover bytes, which is too short
    // to be another header.
    content.elem(0x0008, 0x0100, "SH", "CODE").raw("abc");
    DataSet ds(Form::ExplicitLE);
    ds.header(0x0040, 0xA730, "SQ", kUndefined)
        .item(content.size())
        .raw(content.bytes())
        .sequenceEnd()
        .elem(0x0040, 0xA160, "UT", "text");
    // The leftover 3 bytes end only the item. The sequence delimiter and the UT after it are still
    // read, and decoding succeeds.
    ASSERT_TRUE(Decode(ds.bytes(), dcm::TS_EXPLICIT_LE));
    EXPECT_EQ(Described(), (Lines{"0040,a160 UT 4 " + Hex("text"), "0040,a730 SQ SQ", "- item",
                                  "  0008,0100 SH 4 " + Hex("CODE")}));
}

// Opens levels undefined-length sequences, each with one undefined-length item, puts a UT leaf at
// the center, and then closes every item and sequence in turn.
std::vector<uint8_t> Nested(int levels) {
    DataSet ds(Form::ExplicitLE);
    for (int i = 0; i < levels; ++i) {
        ds.header(0x0040, 0xA730, "SQ", kUndefined).item();
    }
    ds.elem(0x0040, 0xA160, "UT", "leaf");
    for (int i = 0; i < levels; ++i) {
        ds.itemEnd().sequenceEnd();
    }
    return ds.bytes();
}

TEST_F(DecoderTest, NestingIsBounded) {
    // 300 levels give 300 SQ lines, 300 item lines and the leaf, so 601 lines, with the leaf
    // indented by 2 × 300 = 600 spaces.
    ASSERT_TRUE(Decode(Nested(300), dcm::TS_EXPLICIT_LE));
    const Lines lines = Described();
    ASSERT_EQ(lines.size(), 601u);
    EXPECT_EQ(lines.back(), std::string(600, ' ') + "0040,a160 UT 4 " + Hex("leaf"));
    // Exactly kMaxNestingDepth levels decode, and one level more fails.
    EXPECT_TRUE(Decode(Nested(dcm::DCMAssociationBase::kMaxNestingDepth), dcm::TS_EXPLICIT_LE));
    EXPECT_FALSE(
        Decode(Nested(dcm::DCMAssociationBase::kMaxNestingDepth + 1), dcm::TS_EXPLICIT_LE));
    // 512 levels of a 12-byte sequence header and an 8-byte item header, then one more header.
    EXPECT_EQ(DescribeDecodeError(association_.LastDecodeError()),
              "sequences nest deeper than 512 levels at byte " + std::to_string(512 * 20 + 12));
    EXPECT_EQ(association_.LastDecodeError().status, dcm::Status::NoDicomFile);
    // Far deeper input also fails instead of nesting without bound.
    EXPECT_FALSE(Decode(Nested(5000), dcm::TS_EXPLICIT_LE));
}

// --- Deflated data sets ---

TEST_F(DecoderTest, DeflatedDataSetInflatesToExplicitLittleEndian) {
    // Reads the plain explicit LE file first to serve as the reference.
    const auto body = NestedSequence(false).bytes();
    ASSERT_TRUE(Read(MakeFile("1.2.840.10008.1.2.1", body)));
    const Lines plain = Described();
    // The deflate UID passes its trailing NUL explicitly, 23 bytes, and the body is raw deflate
    // output.
    auto file = MakeFile(std::string("1.2.840.10008.1.2.1.99\0", 23), RawDeflate(body));
    ASSERT_TRUE(Read(file));
    Lines inflated = Described();
    ASSERT_EQ(inflated.size(), plain.size());
    // The first two lines are skipped because the meta group differs between the two files.
    EXPECT_EQ(Lines(inflated.begin() + 2, inflated.end()), Lines(plain.begin() + 2, plain.end()));
    // Without (0002,0000) the meta group ends at the first element of a later group.
    file.erase(file.begin() + 132, file.begin() + 144);
    ASSERT_TRUE(Read(file));
    EXPECT_EQ(Described(), inflated);
}

TEST_F(DecoderTest, DeflatedDataSetThatIsCutCorruptOrTooLarge) {
    const auto body = NestedSequence(false).bytes();
    auto compressed = RawDeflate(body);
    // Cut: what inflates is read, and the file ends early.
    auto cut = compressed;
    // Keeping two thirds of the compressed stream cuts it partway through.
    cut.resize(cut.size() * 2 / 3);
    // Read still returns a list; the shortfall is reported only through LastDecodeError, marked as
    // inflated.
    ASSERT_TRUE(Read(MakeFile("1.2.840.10008.1.2.1.99", cut)));
    EXPECT_EQ(association_.LastDecodeError().status, dcm::Status::FileIncomplete);
    EXPECT_TRUE(association_.LastDecodeError().inflated);
    EXPECT_EQ(Described().front(), "0002,0001 OB 2 0001");
    // Corrupt: bytes that are no deflate data at all.
    auto corrupt = compressed;
    // Overwriting the first 4 bytes with 0xFF leaves a stream that fails at once, so the message
    // reports 0 inflated bytes.
    std::fill(corrupt.begin(), corrupt.begin() + 4, uint8_t{0xFF});
    EXPECT_FALSE(Read(MakeFile("1.2.840.10008.1.2.1.99", corrupt)));
    EXPECT_EQ(association_.LastDecodeError().problem, dcm::DecodeProblem::InflateCorrupt);
    EXPECT_EQ(DescribeDecodeError(association_.LastDecodeError())
                  .rfind("the deflated data set is corrupt after 0 inflated bytes (", 0),
              0u);

    DataSet big(Form::ExplicitLE);
    // 4 MiB of zeros compresses to very little, so only the inflated size can trip the limit.
    big.elem(0x7FE0, 0x0010, "OB", std::vector<uint8_t>(4u << 20, 0));
    // The limit stays on the association for the following Reads until it is set again.
    association_.SetMaxInflatedSize(1u << 20);
    EXPECT_FALSE(Read(MakeFile("1.2.840.10008.1.2.1.99", RawDeflate(big.bytes()))));
    EXPECT_EQ(DescribeDecodeError(association_.LastDecodeError()),
              "the deflated data set inflates to more than 1 MiB");
    association_.SetMaxInflatedSize(8u << 20);
    // With an 8 MiB limit the same file reads, and the earlier failure no longer shows in
    // LastDecodeError.
    EXPECT_TRUE(Read(MakeFile("1.2.840.10008.1.2.1.99", RawDeflate(big.bytes()))));
    EXPECT_FALSE(association_.LastDecodeError().failed());
}

}  // namespace
