#include "dcm/codec/transfer_syntax.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct LookupCase {
    const char* name;
    std::string uid;
    int kind;  // 0: not found
    bool deflated;
};

std::ostream& operator<<(std::ostream& os, const LookupCase& c) {
    return os << c.name;
}

class TransferSyntaxLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(TransferSyntaxLookup, FindsExactUidsOnly) {
    const LookupCase& c = GetParam();
    const dcm::TransferSyntaxRow* row = dcm::FindTransferSyntax(c.uid);
    if (c.kind == 0) {
        EXPECT_EQ(row, nullptr);
        return;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, c.kind);
    EXPECT_EQ(row->deflated, c.deflated);
}

const LookupCase kLookupCases[] = {
    {"implicit", "1.2.840.10008.1.2", dcm::TS_IMPLICIT_LE, false},
    {"explicit_le", "1.2.840.10008.1.2.1", dcm::TS_EXPLICIT_LE, false},
    {"explicit_be", "1.2.840.10008.1.2.2", dcm::TS_EXPLICIT_BE, false},
    {"jpeg_lossless_sv1", "1.2.840.10008.1.2.4.70", dcm::TS_EXPLICIT_LE, false},
    {"rle", "1.2.840.10008.1.2.5", dcm::TS_EXPLICIT_LE, false},
    {"jpeg2000", "1.2.840.10008.1.2.4.90", dcm::TS_EXPLICIT_LE, false},
    {"jpeg_ls", "1.2.840.10008.1.2.4.80", dcm::TS_EXPLICIT_LE, false},
    {"deflated", "1.2.840.10008.1.2.1.99", dcm::TS_EXPLICIT_LE, true},
    {"longer_than_a_row", "1.2.840.10008.1.2.4.701", 0, false},
    {"empty", "", 0, false},
    {"trailing_space", "1.2.840.10008.1.2 ", 0, false},
    {"prefix_of_a_row", "1.2.840.10008.1", 0, false},
};

INSTANTIATE_TEST_SUITE_P(Table, TransferSyntaxLookup, ::testing::ValuesIn(kLookupCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(TransferSyntaxTable, KeepsThePreferenceRowsFirstAndEndsWithANullRow) {
    const auto table = dcm::TransferSyntaxTable();
    ASSERT_GT(table.size(), dcm::kPreferredTransferSyntaxRows);
    EXPECT_STREQ(table[0].uid, "1.2.840.10008.1.2");
    EXPECT_STREQ(table[1].uid, "1.2.840.10008.1.2.1");
    EXPECT_STREQ(table[2].uid, "1.2.840.10008.1.2.2");
    EXPECT_STREQ(table[21].uid, "1.2.840.10008.1.2.5");
    EXPECT_EQ(table.back().uid, nullptr);
    for (std::size_t i = 0; i < dcm::kPreferredTransferSyntaxRows; ++i) {
        EXPECT_FALSE(table[i].deflated) << table[i].uid;
    }
}

TEST(TransferSyntaxKinds, ByteOrderAndExplicitnessFollowTheNumber) {
    EXPECT_EQ(dcm::ByteOrderOfKind(dcm::TS_IMPLICIT_LE), dcm::kLittleEndian);
    EXPECT_EQ(dcm::ByteOrderOfKind(dcm::TS_EXPLICIT_LE), dcm::kLittleEndian);
    EXPECT_EQ(dcm::ByteOrderOfKind(dcm::TS_EXPLICIT_BE), dcm::kBigEndian);
    EXPECT_EQ(dcm::ByteOrderOfKind(7), dcm::kBigEndian);
    EXPECT_FALSE(dcm::IsExplicitKind(dcm::TS_IMPLICIT_LE));
    EXPECT_TRUE(dcm::IsExplicitKind(dcm::TS_EXPLICIT_LE));
    EXPECT_TRUE(dcm::IsExplicitKind(dcm::TS_EXPLICIT_BE));
    EXPECT_FALSE(dcm::IsExplicitKind(7));
}

struct ValueCase {
    const char* name;
    std::vector<uint8_t> value;
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const ValueCase& c) {
    return os << c.name;
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

class UidFromValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(UidFromValue, TakesLengthModulo64CutAtNulWithOneSpaceTrimmed) {
    EXPECT_EQ(dcm::TransferSyntaxUidFromValue(GetParam().value), GetParam().expected);
}

const ValueCase kValueCases[] = {
    {"plain", Bytes("1.2.840.10008.1.2.1"), "1.2.840.10008.1.2.1"},
    {"space_padded", Bytes("1.2.840.10008.1.2 "), "1.2.840.10008.1.2"},
    {"nul_padded", Bytes(std::string("1.2.840.10008.1.2.1\0", 20)), "1.2.840.10008.1.2.1"},
    {"two_spaces_keep_one", Bytes("1.2.840.10008.1.2  "), "1.2.840.10008.1.2 "},
    {"sixty_four_bytes_read_as_empty", Bytes(std::string(64, '1')), ""},
    {"sixty_five_bytes_read_as_one", Bytes(std::string(65, '1')), "1"},
};

INSTANTIATE_TEST_SUITE_P(Values, UidFromValue, ::testing::ValuesIn(kValueCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
