/*
 * Checks DCMDict, which loads a tag dictionary from a text file in either of two line forms or
 * from a binary image. It answers a lookup of group and element with a VR and, when names are
 * kept, a name. Each test writes its input into the fixture's scratch folder, then builds a
 * dictionary from that path or calls Load on an existing one. A failed load must leave the
 * previous table in place, while a successful one replaces it entirely. Two parameterised suites
 * run the same checks over well-formed files and over broken binary images.
 */
#include "dcm/core/dictionary.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/core/vr.h"
#include "testing/bytes.h"
#include "testsupport/scratch_dir.h"

namespace {

using dcm::DCMDict;
using testing_bytes::Bytes;

class DictionaryTest : public testing::Test {
protected:
    // Each test writes into its own folder: tests run in parallel processes.
    std::string write(const std::string& name, const std::string& content) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any dictionary reads the path; binary mode keeps the bytes as given.
        const std::string path = scratch_.file(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Builds the string from the byte range rather than from a C string, so the zero bytes of a
    // binary image reach the file.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        return write(name, std::string(bytes.begin(), bytes.end()));
    }
    [[nodiscard]] std::string missing() const { return scratch_.file("missing"); }

private:
    tarvex::testing::ScratchDir scratch_;
};

// One line of each accepted form besides the comment: a brace line with group, element, VR and
// name, and a parenthesised tag with VR, VM and Keyword fields.
const char* kTwoForms =
    "# comment line\n"
    "{0x0010, 0x0010, \"PN\", \"Patients Name\"}\n"
    "(0008,0060) VR=\"CS\" VM=\"1\" Keyword=\"Modality\"\n";

TEST_F(DictionaryTest, WithoutKeepNamesEntriesHaveNoNames) {
    // With the first argument false the entry keeps its VR, but Lookup still overwrites the
    // caller's buffer, here with an empty name.
    DCMDict dict(false, write("nonames.txt", kTwoForms).c_str());
    char name[DCM_NAME_BUFFER_SIZE] = "junk";
    EXPECT_EQ(dict.Lookup(0x0010, 0x0010, name), dcm::vr::PN);
    EXPECT_STREQ(name, "");
}

TEST_F(DictionaryTest, FailedLoadKeepsTheOldTable) {
    DCMDict dict(true, write("keep.txt", kTwoForms).c_str());
    // A file with no parsable entry, a missing file and a null path each fail, and the table from
    // kTwoForms must still answer after all three.
    EXPECT_FALSE(dict.Load(write("empty.txt", "nothing usable\n[RegDcmElem]\n").c_str()));
    EXPECT_FALSE(dict.Load(missing().c_str()));
    EXPECT_FALSE(dict.Load(nullptr));
    EXPECT_EQ(dict.Lookup(0x0008, 0x0060, nullptr), dcm::vr::CS);
    // A successful load replaces the whole table rather than merging, so a tag found only in the
    // old file now gives UN.
    EXPECT_TRUE(dict.Load(write("other.txt", "{0x0028,0x0010,\"US\",\"Rows\"}\n").c_str()));
    EXPECT_EQ(dict.Lookup(0x0008, 0x0060, nullptr), dcm::vr::UN);
}

TEST_F(DictionaryTest, SetElemVRAndNoTable) {
    // With no file there is no table: SetElemVR refuses and leaves vr at 0, and Lookup returns 0
    // rather than UN, so a missing dictionary can be told from an unknown tag.
    DCMDict empty(true);
    EXPECT_FALSE(empty.loaded());
    dcm::DCMElem e(0x0010, 0x0010, 0, false);
    EXPECT_FALSE(empty.SetElemVR(e));
    EXPECT_EQ(e.vr, 0);
    char name[8] = "junk";
    EXPECT_EQ(empty.Lookup(0x0010, 0x0010, name), 0);
    EXPECT_STREQ(name, "");

    DCMDict dict(true, write("setvr.txt", kTwoForms).c_str());
    EXPECT_TRUE(dict.SetElemVR(e));
    EXPECT_EQ(e.vr, dcm::vr::PN);
    dcm::DCMElem unknown(0x0011, 0x0010, 0, false);
    // With a table, a tag absent from it still succeeds, and SetElemVR sets UN.
    EXPECT_TRUE(dict.SetElemVR(unknown));
    EXPECT_EQ(unknown.vr, dcm::vr::UN);
}

TEST_F(DictionaryTest, LongNamesAreCutAt511Characters) {
    const std::string longName(700, 'N');
    DCMDict dict(true,
                 write("long.txt", "(0010,0010) VR=\"PN\" Keyword=\"" + longName + "\"\n").c_str());
    // Sixteen spare bytes filled with '#' show whether Lookup writes past DCM_NAME_BUFFER_SIZE.
    std::vector<char> name(DCM_NAME_BUFFER_SIZE + 16, '#');
    EXPECT_EQ(dict.Lookup(0x0010, 0x0010, name.data()), dcm::vr::PN);
    // Lines are read in pieces of 1019 characters, so the keyword fits whole.
    EXPECT_EQ(std::string(name.data()), std::string(511, 'N'));
    EXPECT_EQ(name[DCM_NAME_BUFFER_SIZE], '#');
}

TEST_F(DictionaryTest, EqualTagsAllStayInHeapOrder) {
    DCMDict dict(false, write("dupes.txt",
                              "{0x0010, 0x0010, \"AE\", \"\"}\n"
                              "{0x0010, 0x0010, \"CS\", \"\"}\n"
                              "{0x0010, 0x0010, \"DA\", \"\"}\n")
                            .c_str());
    ASSERT_TRUE(dict.loaded());
    const auto& entries = dict.table()->entries;
    ASSERT_EQ(entries.size(), 3u);
    // The heap hands out the first line, then the last (moved to the top by
    // the first pop), then the second; the probe lands on the middle slot.
    EXPECT_EQ(entries[0].vr, dcm::vr::AE);
    EXPECT_EQ(entries[1].vr, dcm::vr::DA);
    EXPECT_EQ(entries[2].vr, dcm::vr::CS);
    EXPECT_EQ(dict.Lookup(0x0010, 0x0010, nullptr), dcm::vr::DA);

    // An empty quoted name with names kept still clears the caller's buffer instead of leaving
    // junk in it.
    DCMDict named(true, write("emptyname.txt", "{0x0010, 0x0010, \"PN\", \"\"}\n").c_str());
    char name[DCM_NAME_BUFFER_SIZE] = "junk";
    EXPECT_EQ(named.Lookup(0x0010, 0x0010, name), dcm::vr::PN);
    EXPECT_STREQ(name, "");
}

TEST_F(DictionaryTest, FindKeyFindsEveryPresentKey) {
    std::string text;
    std::vector<uint32_t> keys;
    // Elements 1, 4, 7 … 109 of group 0x0020, written in decimal; each key plus one falls in a gap
    // between present keys.
    for (uint32_t i = 0; i < 37; ++i) {
        const uint32_t element = 3 * i + 1;
        keys.push_back(0x00200000 | element);
        text += "{0x0020, " + std::to_string(element) + ", \"LO\", \"x\"}\n";
    }
    DCMDict dict(false, write("many.txt", text).c_str());
    for (size_t i = 0; i < keys.size(); ++i) {
        // Lines are already in tag order, so each key's index in the sorted keys is its loop
        // index; a miss gives -1.
        EXPECT_EQ(dict.FindKey(keys[i]), static_cast<int64_t>(i));
        EXPECT_EQ(dict.FindKey(keys[i] + 1), -1);
    }
    // 0 lies below and 0xFFFFFFFF above every key, covering both ends of the search.
    EXPECT_EQ(dict.FindKey(0), -1);
    EXPECT_EQ(dict.FindKey(0xFFFFFFFF), -1);
}

// A binary image: header, keys, 12-byte entries, then NUL-terminated names.
Bytes binaryImage(uint32_t count, uint32_t keyLength, uint32_t entryLength, uint32_t nameOffset,
                  uint32_t nameLength) {
    // The header holds the marker text, a zero word, the count, then offset and length pairs for
    // the key block at 1024, the entry block at 1032 and the name block, padded with zeros to
    // 1024. Two 4-byte keys end at 1032 and two 12-byte entries at 1056, so 1024 + 32 is the first
    // byte after the entries.
    Bytes b;
    b.text("#!BinRTC").u32le(0).u32le(count);
    b.u32le(1024).u32le(keyLength);
    b.u32le(1024 + 8).u32le(entryLength);
    b.u32le(nameOffset).u32le(nameLength);
    b.fill(1024 - b.size(), 0);
    b.u32le(0x00080060).u32le(0x00100010);
    b.u16le(0x0008).u16le(0x0060).u32le(dcm::vr::CS).u32le(0);
    b.u16le(0x0010).u16le(0x0010).u32le(dcm::vr::PN).u32le(0xDEADBEEF);
    return b;
}

std::string asText(const Bytes& b) {
    const std::vector<uint8_t> bytes = b.vec();
    return {bytes.begin(), bytes.end()};
}

// A dictionary file, the keys it loads (in tag order) and what lookups give.
struct Lookup {
    uint16_t group;
    uint16_t element;
    VRCode vr;
    const char* name;
};

struct LoadCase {
    const char* label;
    // A captureless lambda stored as a function pointer, so each case builds its text, binary
    // images included, when the test runs.
    std::string (*content)();
    std::vector<uint32_t> keys;
    std::vector<Lookup> lookups;
};

std::ostream& operator<<(std::ostream& os, const LoadCase& c) {
    return os << c.label;
}

const LoadCase kLoadCases[] = {
    {"BothLineFormsSortedByTag",
     [] { return std::string(kTwoForms); },
     {0x00080060, 0x00100010},
     {{0x0010, 0x0010, dcm::vr::PN, "Patients Name"},
      {0x0008, 0x0060, dcm::vr::CS, "Modality"},
      {0x0008, 0x0061, dcm::vr::UN, ""}}},
    {"BraceFormVariants",
     [] {
         // Decimal numbers, 0X, a quoted element, a doubled comma, escaped quotes in the name,
         // trailing text after the brace and a last line with no newline are all accepted.
         return std::string(
             "{16, 16, \"PN\", \"Decimal Name\"}\n"
             "{0X0008,'0x0020' ,, \"DA\",\"Study \\\"Date\\\"\"} trailing\n"
             "{0x0009 0x0001 \"LO\" \"No line end\"}");
     },
     {0x00080020, 0x00090001, 0x00100010},
     {{0x0010, 0x0010, dcm::vr::PN, "Decimal Name"},
      {0x0008, 0x0020, dcm::vr::DA, "Study \"Date\""},
      {0x0009, 0x0001, dcm::vr::LO, "No line end"}}},
    {"ParenLinesWithoutMarkers",
     [] {
         // A paren line without VR= is skipped, one without Keyword= loads with an empty name, and
         // the cut-off last line is skipped, leaving one key.
         return std::string(
             "(0010,0020) VM=\"1\" Keyword=\"PatientID\"\n"
             "(0010,0030) VR=\"DA\" VM=\"1\"\n"
             "(0010,0\n");
     },
     {0x00100030},
     {{0x0010, 0x0030, dcm::vr::DA, ""}}},
    {"BinaryImage",
     [] {
         // "Modality" and "Patient" with their terminators take 9 + 8 = 17 bytes, exactly the
         // declared name block.
         Bytes b = binaryImage(2, 8, 24, 1024 + 32, 17);
         b.text("Modality").u8(0).text("Patient").u8(0);
         return asText(b);
     },
     {0x00080060, 0x00100010},
     {{0x0008, 0x0060, dcm::vr::CS, "Modality"}, {0x0010, 0x0010, dcm::vr::PN, "Patient"}}},
    {"BinaryImageWithoutNameBlock",
     [] { return asText(binaryImage(2, 8, 24, 0, 0)); },
     {0x00080060, 0x00100010},
     {{0x0008, 0x0060, dcm::vr::CS, ""}, {0x0010, 0x0010, dcm::vr::PN, ""}}},
    {"BinaryNameRunningPastItsBlockIsNotTaken",
     [] {
         // A 12-byte name block holds "Modality" and its terminator but ends partway through
         // "Patient", so only the first entry gets a name.
         Bytes b = binaryImage(2, 8, 24, 1024 + 32, 12);
         b.text("Modality").u8(0).text("Patient").u8(0);
         return asText(b);
     },
     {0x00080060, 0x00100010},
     {{0x0008, 0x0060, dcm::vr::CS, "Modality"}, {0x0010, 0x0010, dcm::vr::PN, ""}}},
};

class LoadTest : public DictionaryTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTest, LoadsEntriesAndNames) {
    const LoadCase& c = GetParam();
    DCMDict dict(true, write(c.label, c.content()).c_str());
    ASSERT_TRUE(dict.loaded());
    EXPECT_EQ(dict.table()->keys, c.keys);
    for (const Lookup& l : c.lookups) {
        char name[DCM_NAME_BUFFER_SIZE] = "junk";
        EXPECT_EQ(dict.Lookup(l.group, l.element, name), l.vr) << l.group << "," << l.element;
        EXPECT_STREQ(name, l.name) << l.group << "," << l.element;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadTest, testing::ValuesIn(kLoadCases),
                         [](const testing::TestParamInfo<LoadCase>& param) {
                             return std::string(param.param.label);
                         });

struct BadImageCase {
    const char* label;
    uint32_t count;
    uint32_t keyLength;
    uint32_t entryLength;
    uint32_t nameOffset;
    uint32_t nameLength;
    size_t cutTo;  // 0: keep the whole file
};

std::ostream& operator<<(std::ostream& os, const BadImageCase& c) {
    return os << c.label;
}

// Each case breaks one size rule: three keys need 12 bytes but get 8; two keys need 8 but get 4;
// two entries need 24 but get 12; 0x40000000 keys of 4 bytes are 2^32 bytes, 0 in 32-bit
// arithmetic, with lengths far past the file; a 4096-byte name block from 1056 passes the end; a
// cut at 1044 ends inside the entries; a cut at 600 ends before the keys.
constexpr BadImageCase kBadImages[] = {
    {"CountAboveKeyBlock", 3, 8, 24, 0, 0, 0},
    {"KeyBlockShorterThanCount", 2, 4, 24, 0, 0, 0},
    {"EntryBlockShorterThanCount", 2, 8, 12, 0, 0, 0},
    {"HugeCount", 0x40000000, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0},
    {"NameBlockPastEnd", 2, 8, 24, 1024 + 32, 4096, 0},
    {"TruncatedEntries", 2, 8, 24, 0, 0, 1024 + 20},
    {"TruncatedHeader", 2, 8, 24, 0, 0, 600},
};

class BadBinaryImageTest : public DictionaryTest,
                           public testing::WithParamInterface<BadImageCase> {};

TEST_P(BadBinaryImageTest, FailsAndKeepsTheOldTable) {
    const BadImageCase& c = GetParam();
    // The image is built whole, then cut to cutTo bytes when set, so the header still describes
    // data that is no longer there.
    std::vector<uint8_t> bytes =
        binaryImage(c.count, c.keyLength, c.entryLength, c.nameOffset, c.nameLength).vec();
    if (c.cutTo != 0) {
        bytes.resize(c.cutTo);
    }
    DCMDict dict(true, write("keep.txt", kTwoForms).c_str());
    const std::string path = write(std::string("bad_") + c.label, bytes);
    EXPECT_FALSE(dict.Load(path.c_str()));
    ASSERT_TRUE(dict.loaded());
    EXPECT_EQ(dict.table()->keys.size(), 2u);
    char name[DCM_NAME_BUFFER_SIZE];
    EXPECT_EQ(dict.Lookup(0x0010, 0x0010, name), dcm::vr::PN);
    EXPECT_STREQ(name, "Patients Name");
}

INSTANTIATE_TEST_SUITE_P(Images, BadBinaryImageTest, testing::ValuesIn(kBadImages),
                         [](const testing::TestParamInfo<BadImageCase>& param) {
                             return std::string(param.param.label);
                         });

}  // namespace
