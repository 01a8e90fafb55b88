// What a read reports when a file ends early or is malformed: the status, what is kept, and the
// detail DCM_GetLastReadError gives (text and fields), per thread.
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/core/elem_list.h"
#include "dcm/dcm_api.h"
#include "testing/deflate.h"
#include "testing/describe.h"
#include "testing/dicom_bytes.h"
#include "testing/test_dictionary.h"

namespace {

using codec_testing::DataSet;
using codec_testing::kUndefined;
using codec_testing::MakeFile;
using Form = DataSet::Form;
using Lines = std::vector<std::string>;

constexpr const char* kExplicitLE = "1.2.840.10008.1.2.1";
// Where the data set of MakeFile(kExplicitLE, ...) begins: preamble and prefix (132), the group
// length (12), (0002,0001) (14) and (0002,0010) (27).
constexpr uint64_t kBody = 185;

std::string At(uint64_t offset) {
    return "at byte " + std::to_string(offset);
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, std::size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// The text of one element line of Describe() for a text value.
std::string Line(const std::string& head, const std::string& value) {
    std::string hex;
    for (unsigned char c : value) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", c);
        hex += h;
    }
    return head + " " + std::to_string(value.size()) + " " + hex;
}

struct ReadCase {
    const char* name;
    std::vector<uint8_t> file;
    DCMStatus status;
    std::string text;  // the whole detail, or (with textIsPrefix) how it begins
    Lines kept;        // the data-set elements handed out (after the meta group)
    bool textIsPrefix = false;
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) {
    return os << c.name;
}

class ReadErrors : public ::testing::TestWithParam<ReadCase> {
protected:
    void SetUp() override { ASSERT_TRUE(codec_testing::RegisterBundledDictionary()); }
    void TearDown() override {
        if (list_.object != nullptr) {
            EXPECT_EQ(DCM_DestroyElemList(&list_), 0);
        }
    }
    DCMHandle list_{DCM_KIND_NONE, nullptr};
};

TEST_P(ReadErrors, SayWhatStoppedTheReadAndKeepWhatWasRead) {
    const ReadCase& c = GetParam();
    const DCMStatus status =
        DCM_ReadMemory(c.file.data(), static_cast<uint32_t>(c.file.size()), &list_);
    EXPECT_EQ(status, c.status);
    DCMReadError error{};
    ASSERT_EQ(DCM_GetLastReadError(&error), 0);
    EXPECT_EQ(error.status, c.status);
    if (c.textIsPrefix) {
        EXPECT_EQ(std::string(error.text).rfind(c.text, 0), 0u) << error.text;
    } else {
        EXPECT_EQ(std::string(error.text), c.text);
    }
    if (status == 1105) {
        EXPECT_EQ(list_.object, nullptr);
        return;
    }
    ASSERT_NE(list_.object, nullptr) << "a file that ends early still hands out what was read";
    Lines lines = codec_testing::Describe(*static_cast<dcm::DCMElemList*>(list_.object));
    std::erase_if(lines, [](const std::string& l) { return l.rfind("0002,", 0) == 0; });
    EXPECT_EQ(lines, c.kept);
}

DataSet Start() {
    DataSet ds(Form::ExplicitLE);
    ds.elem(0x0008, 0x0060, "CS", "SR");
    return ds;
}

const Lines kModality = {Line("0008,0060 CS", "SR")};

std::vector<ReadCase> Cases() {
    std::vector<ReadCase> cases;
    {
        DataSet ds = Start();
        ds.u16(0x0010).u16(0x0010).raw("P");
        cases.push_back({"header_cut_by_the_end_of_the_file", MakeFile(kExplicitLE, ds.bytes()),
                         1118,
                         "the header of (0010,0010) " + At(kBody + 10) +
                             " is cut off by the end of the file (5 of 8 bytes)",
                         kModality});
    }
    {
        DataSet ds = Start();
        ds.raw("\x01\x02\x03");
        cases.push_back({"three_stray_bytes_after_the_last_element",
                         MakeFile(kExplicitLE, ds.bytes()), 1118,
                         "the file ends inside an element header " + At(kBody + 10) +
                             " (3 of 8 bytes)",
                         kModality});
        DataSet zeros = Start();
        zeros.raw(std::vector<uint8_t>(3, 0));
        cases.push_back({"zero_padding_after_the_last_element",
                         MakeFile(kExplicitLE, zeros.bytes()), 0, "", kModality});
    }
    {
        DataSet ds = Start();
        ds.header(0x0008, 0x0104, "LO", 30).raw(std::string(21, 'x'));
        cases.push_back({"value_runs_past_the_end_of_the_file", MakeFile(kExplicitLE, ds.bytes()),
                         1118,
                         "value of (0008,0104) " + At(kBody + 10) +
                             " runs past the end of the file (30 bytes declared, 21 left)",
                         kModality});
    }
    {
        // A code meaning cut inside a concept name inside a content item.
        DataSet ds = Start();
        ds.header(0x0040, 0xA730, "SQ", kUndefined)
            .item()
            .header(0x0040, 0xA043, "SQ", kUndefined)
            .item()
            .elem(0x0008, 0x0100, "SH", "121071")
            .header(0x0008, 0x0104, "LO", 30)
            .raw(std::string(21, 'x'));
        cases.push_back({"value_cut_deep_inside_a_report", MakeFile(kExplicitLE, ds.bytes()),
                         1118,
                         "value of (0008,0104) " + At(kBody + 10 + 12 + 8 + 12 + 8 + 14) +
                             " runs past the end of the file (30 bytes declared, 21 left) in "
                             "(0040,A730) item 1 > (0040,A043) item 1",
                         {Line("0008,0060 CS", "SR"), "0040,a730 SQ SQ", "- item",
                          "  0040,a043 SQ SQ", "  - item", "    " + Line("0008,0100 SH", "121071")}});
    }
    {
        DataSet ds = Start();
        ds.header(0x0040, 0xA730, "SQ", kUndefined).item();
        cases.push_back({"file_ends_after_an_undefined_length_item_header",
                         MakeFile(kExplicitLE, ds.bytes()), 1118,
                         "the file ends " + At(kBody + 30) +
                             " inside item 1 of (0040,A730), before its item delimitation",
                         {Line("0008,0060 CS", "SR"), "0040,a730 SQ SQ", "- item"}});
    }
    {
        DataSet ds = Start();
        ds.header(0x0040, 0xA730, "SQ", kUndefined)
            .item()
            .elem(0x0040, 0xA010, "CS", "CONTAINS")
            .itemEnd();
        cases.push_back({"file_ends_between_the_items_of_a_sequence",
                         MakeFile(kExplicitLE, ds.bytes()), 1118,
                         "the file ends " + At(kBody + 54) +
                             " inside (0040,A730), before its sequence delimitation",
                         {Line("0008,0060 CS", "SR"), "0040,a730 SQ SQ", "- item",
                          "  " + Line("0040,a010 CS", "CONTAINS")}});
    }
    {
        DataSet content(Form::ExplicitLE);
        content.elem(0x0040, 0xA010, "CS", "CONTAINS");
        DataSet ds = Start();
        ds.header(0x0040, 0xA730, "SQ", kUndefined).item(content.size() + 4).raw(content.bytes());
        cases.push_back({"item_overruns_the_file", MakeFile(kExplicitLE, ds.bytes()), 1118,
                         "item 1 of (0040,A730) " + At(kBody + 22) +
                             " runs past the end of the file (20 bytes declared, 16 left)",
                         {Line("0008,0060 CS", "SR"), "0040,a730 SQ SQ", "- item",
                          "  " + Line("0040,a010 CS", "CONTAINS")}});
    }
    {
        DataSet item(Form::ExplicitLE);
        item.item(16).elem(0x0040, 0xA010, "CS", "CONTAINS");
        DataSet ds = Start();
        ds.header(0x0040, 0xA730, "SQ", item.size() * 2).raw(item.bytes());
        cases.push_back({"sequence_overruns_the_file", MakeFile(kExplicitLE, ds.bytes()), 1118,
                         "sequence (0040,A730) " + At(kBody + 10) +
                             " runs past the end of the file (48 bytes declared, 24 left)",
                         {Line("0008,0060 CS", "SR"), "0040,a730 SQ SQ", "- item",
                          "  " + Line("0040,a010 CS", "CONTAINS")}});
    }
    {
        DataSet ds = Start();
        ds.header(0x7FE0, 0x0010, "OB", kUndefined).item(0).item(4).raw("abcd");
        cases.push_back({"fragments_end_before_their_delimitation",
                         MakeFile(kExplicitLE, ds.bytes()), 1118,
                         "the file ends " + At(kBody + 42) +
                             " inside the fragments of (7FE0,0010), before their sequence "
                             "delimitation",
                         {Line("0008,0060 CS", "SR"), "7fe0,0010 OB SQ", "- item",
                          "  fffe,e000 -- 0 ", "- item", "  fffe,e000 -- 4 61626364"}});
        DataSet cut = Start();
        cut.header(0x7FE0, 0x0010, "OB", kUndefined).item(0).item(40).raw("abcd");
        cases.push_back({"fragment_cut_by_the_end_of_the_file", MakeFile(kExplicitLE, cut.bytes()),
                         1118,
                         "item 2 of (7FE0,0010) " + At(kBody + 30) +
                             " runs past the end of the file (40 bytes declared, 4 left)",
                         {Line("0008,0060 CS", "SR"), "7fe0,0010 OB SQ", "- item",
                          "  fffe,e000 -- 0 "}});
    }
    {
        // Inside a whole item (the data go on after it) a length that overruns is a fault.
        DataSet content(Form::ExplicitLE);
        content.header(0x0008, 0x0104, "LO", 30).raw("abcd");
        DataSet ds = Start();
        ds.header(0x0040, 0xA730, "SQ", kUndefined)
            .item(content.size())
            .raw(content.bytes())
            .sequenceEnd()
            .elem(0x0010, 0x0010, "PN", "Doe^Jane");
        cases.push_back({"value_runs_past_the_end_of_its_item", MakeFile(kExplicitLE, ds.bytes()),
                         1105,
                         "value of (0008,0104) " + At(kBody + 30) +
                             " runs past the end of its item (30 bytes declared, 4 left) in "
                             "(0040,A730) item 1",
                         {}});
        DataSet seq = Start();
        seq.header(0x0040, 0xA730, "SQ", 8).item(40).raw("abcdefgh").elem(0x0010, 0x0010, "PN",
                                                                         "Doe^Jane");
        cases.push_back({"item_runs_past_the_end_of_its_sequence",
                         MakeFile(kExplicitLE, seq.bytes()), 1105,
                         "item 1 of (0040,A730) " + At(kBody + 22) +
                             " runs past the end of its sequence (40 bytes declared, 0 left)",
                         {}});
    }
    {
        DataSet ds = Start();
        ds.header(0x0040, 0xA730, "SQ", kUndefined).u16(0xFFFE).u16(0xE00E).u32(0);
        cases.push_back({"not_an_item_inside_a_sequence", MakeFile(kExplicitLE, ds.bytes()), 1105,
                         "(FFFE,E00E) " + At(kBody + 22) +
                             " is neither an item nor a delimiter in (0040,A730)",
                         {}});
        DataSet frag = Start();
        frag.header(0x7FE0, 0x0010, "OB", kUndefined).item(kUndefined);
        cases.push_back({"fragment_without_a_length", MakeFile(kExplicitLE, frag.bytes()), 1105,
                         "a fragment of (7FE0,0010) " + At(kBody + 22) + " has no defined length",
                         {}});
    }
    cases.push_back({"unknown_transfer_syntax", MakeFile("1.2.3.4", Start().bytes()), 1105,
                     "the transfer syntax \"1.2.3.4\" named in (0002,0010) is not one this reader "
                     "knows",
                     {}});
    cases.push_back({"too_short", std::vector<uint8_t>(100, 0), 1105,
                     "the file is only 100 bytes long, too short to be a DICOM file", {}});
    cases.push_back({"meta_group_and_no_data_set", MakeFile(kExplicitLE, {}), 1105,
                     "the file holds no data set", {}});
    cases.push_back({"cut_inside_the_meta_group", Cut(MakeFile(kExplicitLE, Start().bytes()), 45),
                     1105,
                     "the header of (0002,0001) at byte 144 is cut off by the end of the file (6 "
                     "of 8 bytes)",
                     {}});
    {
        // Without "DICM" nothing says the bytes are DICOM: a cut is not handed out.
        DataSet ds(Form::Implicit);
        ds.elem(0x0008, 0x0005, "CS", "ISO_IR 100").elem(0x0008, 0x0060, "CS", "SR");
        for (uint16_t e = 0x1000; e < 0x1010; ++e) {
            ds.elem(0x0009, e, "LO", "padding ");
        }
        cases.push_back({"headerless_file_cut_inside_a_value", Cut(ds.bytes(), 4), 1105,
                         "value of (0009,100F) " + At(ds.size() - 16) +
                             " runs past the end of the file (8 bytes declared, 4 left)",
                         {}});
    }
    {
        // Nine levels: the path keeps its three outermost and three innermost steps.
        DataSet ds = Start();
        for (int i = 0; i < 9; ++i) {
            ds.header(0x0040, 0xA730, "SQ", kUndefined).item();
        }
        ds.header(0x0040, 0xA160, "UT", 8).raw("ab");
        const std::string step = "(0040,A730) item 1";
        Lines kept = kModality;
        std::string indent;
        for (int i = 0; i < 9; ++i) {
            kept.push_back(indent + "0040,a730 SQ SQ");
            kept.push_back(indent + "- item");
            indent += "  ";
        }
        cases.push_back({"long_path_is_shortened", MakeFile(kExplicitLE, ds.bytes()), 1118,
                         "value of (0040,A160) " + At(kBody + 10 + 9 * 20) +
                             " runs past the end of the file (8 bytes declared, 2 left) in " +
                             step + " > " + step + " > " + step + " > ... (3 levels) > " + step +
                             " > " + step + " > " + step,
                         kept});
    }
    {
        // Text that does not compress, so half the compressed bytes end inside it.
        std::string text;
        for (uint32_t x = 1; text.size() < 600; x = x * 1103515245u + 12345u) {
            text += static_cast<char>('a' + (x >> 16) % 26);
        }
        DataSet ds = Start();
        ds.elem(0x0010, 0x0010, "PN", "Doe^Jane").elem(0x0040, 0xA160, "UT", text);
        auto compressed = codec_testing::RawDeflate(ds.bytes());
        compressed.resize(compressed.size() / 2);
        cases.push_back({"deflated_data_set_cut_in_half",
                         MakeFile("1.2.840.10008.1.2.1.99", compressed), 1118,
                         "value of (0040,A160) at byte 26 of the inflated data set runs past the "
                         "end of the inflated data set (600 bytes declared, ",
                         {Line("0008,0060 CS", "SR"), Line("0010,0010 PN", "Doe^Jane")}, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, ReadErrors, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

class LastReadError : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(codec_testing::RegisterBundledDictionary()); }
};

TEST_F(LastReadError, GivesTheFieldsOfTheProblem) {
    const ReadCase deep = Cases()[4];
    ASSERT_EQ(std::string(deep.name), "value_cut_deep_inside_a_report");
    DCMHandle list{DCM_KIND_NONE, nullptr};
    ASSERT_EQ(DCM_ReadMemory(deep.file.data(), static_cast<uint32_t>(deep.file.size()), &list),
              1118);
    DCMReadError e{};
    ASSERT_EQ(DCM_GetLastReadError(&e), 0);
    EXPECT_EQ(e.hasTag, 1);
    EXPECT_EQ(e.tag, 0x00080104u);
    EXPECT_EQ(e.offset, kBody + 64);
    EXPECT_EQ(e.inflated, 0);
    EXPECT_EQ(e.declared, 30u);
    EXPECT_EQ(e.available, 21u);
    ASSERT_EQ(e.depth, 2u);
    EXPECT_EQ(e.path[0].tag, 0x0040A730u);
    EXPECT_EQ(e.path[0].item, 1u);
    EXPECT_EQ(e.path[1].tag, 0x0040A043u);
    EXPECT_EQ(e.path[1].item, 1u);
    EXPECT_EQ(DCM_DestroyElemList(&list), 0);

    // A read that succeeds, and one refused before reading, leave no detail behind.
    const auto whole = MakeFile(kExplicitLE, Start().bytes());
    ASSERT_EQ(DCM_ReadMemory(whole.data(), static_cast<uint32_t>(whole.size()), &list), 0);
    ASSERT_EQ(DCM_GetLastReadError(&e), 0);
    EXPECT_EQ(e.status, 0);
    EXPECT_STREQ(e.text, "");
    EXPECT_EQ(DCM_DestroyElemList(&list), 0);
    EXPECT_EQ(DCM_ReadFile("", &list), 2);
    ASSERT_EQ(DCM_GetLastReadError(&e), 0);
    EXPECT_EQ(e.status, 2);
    EXPECT_STREQ(e.text, "");
    EXPECT_EQ(DCM_GetLastReadError(nullptr), 2);
}

TEST_F(LastReadError, SaysWhyAFileCannotBeOpened) {
    DCMHandle list{DCM_KIND_NONE, nullptr};
    DCMReadError e{};
    EXPECT_EQ(DCM_ReadFile("/nonexistent-folder/report.dcm", &list), 1105);
    ASSERT_EQ(DCM_GetLastReadError(&e), 0);
    EXPECT_STREQ(e.text, "cannot open the file (No such file or directory)");
    EXPECT_EQ(DCM_ReadFile("/", &list), 1105);
    ASSERT_EQ(DCM_GetLastReadError(&e), 0);
    EXPECT_STREQ(e.text, "cannot open the file (it is a folder)");
    EXPECT_EQ(list.object, nullptr);
}

// Each thread sees the detail of its own reads, never another thread's.
TEST_F(LastReadError, IsKeptPerThread) {
    const std::vector<ReadCase> cases = Cases();
    const ReadCase& first = cases[0];
    const ReadCase& second = cases[3];
    auto reader = [](const ReadCase& c, bool& allSeen) {
        allSeen = true;
        for (int i = 0; i < 200; ++i) {
            DCMHandle list{DCM_KIND_NONE, nullptr};
            const DCMStatus s =
                DCM_ReadMemory(c.file.data(), static_cast<uint32_t>(c.file.size()), &list);
            DCMReadError e{};
            (void)DCM_GetLastReadError(&e);
            allSeen = allSeen && s == c.status && e.text == c.text;
            if (list.object != nullptr) {
                (void)DCM_DestroyElemList(&list);
            }
        }
    };
    bool firstSeen = false;
    bool secondSeen = false;
    std::thread a(reader, std::cref(first), std::ref(firstSeen));
    std::thread b(reader, std::cref(second), std::ref(secondSeen));
    a.join();
    b.join();
    EXPECT_TRUE(firstSeen) << first.name;
    EXPECT_TRUE(secondSeen) << second.name;
}

}  // namespace
