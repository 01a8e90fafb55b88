// Files that bend the rules but that both DCMTK's dcmdump and pydicom read: small fixtures in
// tests/data/peers, one per case and named after it (made and checked against both peers by
// make_peer_fixtures.py). Each is read whole, or, when it ends early, as far as it goes.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/core/elem_list.h"
#include "dcm/dcm_api.h"
#include "testing/describe.h"
#include "testing/test_dictionary.h"

namespace {

using codec_testing::Hex;

using Lines = std::vector<std::string>;

// "tag VR length hex", as Describe() writes it; indent for an item's elements. (Built by appends:
// g++ 12 at -O3 warns falsely about "literal" + string here.)
std::string Line(const std::string& head, std::string_view value, const char* indent = "") {
    std::string line = indent;
    line += head;
    line += ' ';
    line += std::to_string(value.size());
    line += ' ';
    line += Hex(value);
    return line;
}

using namespace std::string_view_literals;
constexpr std::string_view kSopClass = "1.2.840.10008.5.1.4.1.1.88.11\0"sv;
constexpr std::string_view kInstance = "2.25.1234567890123456789\0\0"sv;  // padded to even

// The data set the generator writes in implicit VR (values as stored, padding included).
Lines ImplicitReport() {
    return {Line("0008,0016 UI", kSopClass), Line("0008,0018 UI", kInstance),
            Line("0008,0060 CS", "SR"), Line("0010,0010 PN", "Doe^Jane"),
            Line("0040,a040 CS", "CONTAINER ")};
}

struct PeerCase {
    const char* file;
    DCMStatus status;
    Lines dataSet;  // the elements after the meta group
    const char* detail;
};

std::ostream& operator<<(std::ostream& os, const PeerCase& c) {
    return os << c.file;
}

Lines WithGroupOne() {
    Lines lines = ImplicitReport();
    lines.insert(lines.begin(), Line("0001,0010 UN", "GROUP ONE "));
    return lines;
}

const PeerCase kPeerCases[] = {
    // Group 0001 follows the meta group in the data set's own syntax (implicit VR here).
    {"group0001_before_data_set.dcm", 0, WithGroupOne(), ""},
    // No (0002,0010): the data set's first element shows it is implicit VR.
    {"meta_without_transfer_syntax.dcm", 0, ImplicitReport(), ""},
    // No meta group: the first element shows explicit VR big endian; values keep their order.
    {"explicit_big_endian_without_meta.dcm",
     0,
     {Line("0008,0016 UI", kSopClass), Line("0008,0018 UI", kInstance),
      Line("0008,0060 CS", "SR"), Line("0010,0010 PN", "Doe^Jane"), "0028,0010 US 2 0200",
      Line("0040,a040 CS", "CONTAINER ")},
     ""},
    // The last item declares 4 bytes more than the file holds: read what is there, and say so.
    {"item_overruns_file.dcm",
     1118,
     {Line("0008,0060 CS", "SR"), Line("0010,0010 PN", "Doe^Jane"), "0040,a730 SQ SQ", "- item",
      Line("0040,a010 CS", "CONTAINS", "  "), Line("0040,a040 CS", "TEXT", "  "), "- item",
      Line("0040,a010 CS", "CONTAINS", "  "), Line("0040,a160 UT", "last", "  ")},
     "item 2 of (0040,A730) at byte 352 runs past the end of the file (36 bytes declared, 32 "
     "left)"},
};

class PeerFiles : public ::testing::TestWithParam<PeerCase> {
protected:
    void SetUp() override { ASSERT_TRUE(codec_testing::RegisterBundledDictionary()); }
};

TEST_P(PeerFiles, AreReadAsBothPeersReadThem) {
    const PeerCase& c = GetParam();
    const std::filesystem::path path =
        std::filesystem::path(TARVEX_SOURCE_DIR) / "toolkit/codec/tests/data/peers" / c.file;
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
    DCMHandle list{DCM_KIND_NONE, nullptr};
    EXPECT_EQ(DCM_ReadFile(path.c_str(), &list), c.status);
    DCMReadError error{};
    ASSERT_EQ(DCM_GetLastReadError(&error), 0);
    EXPECT_STREQ(error.text, c.detail);
    ASSERT_NE(list.object, nullptr);
    Lines lines = codec_testing::Describe(*static_cast<dcm::DCMElemList*>(list.object));
    std::erase_if(lines, [](const std::string& l) { return l.rfind("0002,", 0) == 0; });
    EXPECT_EQ(lines, c.dataSet);
    EXPECT_EQ(DCM_DestroyElemList(&list), 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PeerFiles, ::testing::ValuesIn(kPeerCases),
                         [](const auto& p) {
                             std::string name = p.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
