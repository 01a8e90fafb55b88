// DCM_ReadFile and DCM_ReadMemory: the order of their checks, preamble detection and the guess of
// the starting kind.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/core/elem_list.h"
#include "dcm/dcm_api.h"
#include "testing/describe.h"
#include "testing/dicom_bytes.h"
#include "testing/test_dictionary.h"
#include "testsupport/scratch_dir.h"

namespace {

using codec_testing::DataSet;
using Form = DataSet::Form;

// 0 when both readers answer 1106 first, whatever else is wrong with their arguments.
int NotReadyExitCode() {
    DCMHandle list{DCM_KIND_NONE, nullptr};
    const bool notReady = DCM_ReadFile("", &list) == 1106 &&
                          DCM_ReadMemory(nullptr, 0, &list) == 1106 &&
                          DCM_ReadFile("x", nullptr) == 1106;
    return notReady ? 0 : 1;
}

// Before any callback is registered: the threadsafe style runs the child as a fresh process.
TEST(FileReaderReadiness, NotReadyBeforeACallbackIsRegistered) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(NotReadyExitCode()), ::testing::ExitedWithCode(0), "");
}

class FileReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(codec_testing::RegisterBundledDictionary()); }
    void TearDown() override {
        if (list_.object != nullptr) {
            EXPECT_EQ(DCM_DestroyElemList(&list_), 0);
        }
    }
    DCMStatus ReadMemory(const std::vector<uint8_t>& bytes) {
        return DCM_ReadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &list_);
    }
    std::vector<std::string> Described() {
        return codec_testing::Describe(*static_cast<dcm::DCMElemList*>(list_.object));
    }
    DCMHandle list_{DCM_KIND_NONE, nullptr};
};

TEST_F(FileReaderTest, ArgumentChecksComeInOrder) {
    EXPECT_EQ(DCM_ReadFile(nullptr, &list_), 2);
    EXPECT_EQ(DCM_ReadFile("", &list_), 2);
    EXPECT_EQ(DCM_ReadMemory(nullptr, 10, &list_), 2);
    EXPECT_EQ(DCM_ReadFile("x", nullptr), 2);
    int dummy = 0;
    DCMHandle filled{DCM_KIND_ELEMLIST, &dummy};
    EXPECT_EQ(DCM_ReadFile("", &filled), 1002);  // the handle is checked before the path
    EXPECT_EQ(DCM_ReadMemory(nullptr, 0, &filled), 1002);
    EXPECT_EQ(filled.object, &dummy);
}

TEST_F(FileReaderTest, WhatIsNotADicomFileIs1105AndLeavesTheHandleEmpty) {
    const tarvex::testing::ScratchDir dir;
    EXPECT_EQ(DCM_ReadFile(dir.str().c_str(), &list_), 1105);
    EXPECT_EQ(DCM_ReadFile(dir.file("no-such-file.dcm").c_str(), &list_), 1105);
    EXPECT_EQ(ReadMemory(std::vector<uint8_t>(100, 0)), 1105);
    EXPECT_EQ(ReadMemory(std::vector<uint8_t>(131, 'A')), 1105);
    DataSet body(Form::ExplicitLE);
    body.elem(0x0008, 0x0060, "CS", "SR");
    EXPECT_EQ(ReadMemory(codec_testing::MakeFile("1.2.3.4.5.6", body.bytes())), 1105);
    EXPECT_EQ(list_.object, nullptr);
    EXPECT_EQ(list_.kind, DCM_KIND_NONE);
}

TEST_F(FileReaderTest, ReadsAFileFromDiskLikeFromMemory) {
    DataSet body(Form::Implicit);
    body.elem(0x0008, 0x0060, "CS", "SR").elem(0x0010, 0x0010, "PN", "Doe^Jane");
    const auto bytes = codec_testing::MakeFile("1.2.840.10008.1.2", body.bytes());
    const tarvex::testing::ScratchDir dir;
    const std::string path = dir.file("report.dcm");
    tarvex::testing::put(path, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                bytes.size()));
    ASSERT_EQ(DCM_ReadFile(path.c_str(), &list_), 0);
    EXPECT_EQ(list_.kind, DCM_KIND_ELEMLIST);
    const auto fromFile = Described();
    ASSERT_EQ(DCM_DestroyElemList(&list_), 0);
    ASSERT_EQ(ReadMemory(bytes), 0);
    EXPECT_EQ(Described(), fromFile);
    EXPECT_EQ(fromFile.size(), 4u);  // (0002,0001), (0002,0010) and the two data elements
}

struct StartCase {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<std::string> expected;  // empty: the read fails
};

std::ostream& operator<<(std::ostream& os, const StartCase& c) {
    return os << c.name;
}

std::string Repeated(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

std::vector<uint8_t> Headerless(Form form, uint32_t firstLength = 10) {
    DataSet ds(form);
    ds.elem(0x0008, 0x0005, "CS", std::string(firstLength, 'A'));
    ds.elem(0x0010, 0x0010, "PN", "Doe^John");
    for (int i = 0; i < 20; ++i) {
        ds.elem(0x0011, static_cast<uint16_t>(0x1000 + i), "LO", "padding ");
    }
    return ds.bytes();
}

std::vector<uint8_t> WithPrefix(std::string_view prefix) {
    auto file = codec_testing::MakeFile("1.2.840.10008.1.2.1", Headerless(Form::ExplicitLE));
    std::copy(prefix.begin(), prefix.end(), file.begin() + 128);
    return file;
}

class StartingKind : public FileReaderTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartingKind, FollowsPreambleAndFirstElement) {
    const StartCase& c = GetParam();
    const DCMStatus status = ReadMemory(c.file);
    if (c.expected.empty()) {
        EXPECT_EQ(status, 1105);
        return;
    }
    ASSERT_EQ(status, 0);
    const auto lines = Described();
    ASSERT_GE(lines.size(), c.expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(),
                                       lines.begin() + static_cast<long>(c.expected.size())),
              c.expected);
}

const StartCase kStartCases[] = {
    {"headerless_implicit",
     Headerless(Form::Implicit),
     {"0008,0005 CS 10 41414141414141414141", "0010,0010 PN 8 446f655e4a6f686e"}},
    {"headerless_explicit",
     Headerless(Form::ExplicitLE),
     {"0008,0005 CS 10 41414141414141414141", "0010,0010 PN 8 446f655e4a6f686e"}},
    // Byte 5 is 11: bytes 4 and 5 are no VR letters, so the file is still read as implicit.
    {"headerless_implicit_length_11x256",
     Headerless(Form::Implicit, 11 * 256),
     {"0008,0005 CS 2816 " + Repeated("41", 2816), "0010,0010 PN 8 446f655e4a6f686e"}},
    // Explicit VR big endian from byte 0: the group reads smaller in big-endian order.
    {"headerless_explicit_big_endian",
     Headerless(Form::ExplicitBE),
     {"0008,0005 CS 10 41414141414141414141", "0010,0010 PN 8 446f655e4a6f686e"}},
    {"preamble_and_prefix", WithPrefix("DICM"), {"0002,0001 OB 2 0001"}},
    // A big-endian data set whose first group is 0200 begins with the bytes 02 00, as a
    // meta element would: the meta group's length says where the data set starts.
    {"big_endian_data_set_starting_with_group_0200",
     codec_testing::MakeFile(std::string_view("1.2.840.10008.1.2.2\0", 20),
                             DataSet(Form::ExplicitBE)
                                 .elem(0x0200, 0x0010, "LO", "AB")
                                 .elem(0x0400, 0x0010, "LO", "CD")
                                 .bytes()),
     {"0002,0001 OB 2 0001", "0002,0010 UI 20 312e322e3834302e31303030382e312e322e3200", "0200,0010 LO 2 4142",
      "0400,0010 LO 2 4344"}},
    // A prefix that differs in case is no prefix: the preamble is read as data and fails.
    {"prefix_in_lower_case", WithPrefix("dicm"), {}},
};

INSTANTIATE_TEST_SUITE_P(Files, StartingKind, ::testing::ValuesIn(kStartCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
