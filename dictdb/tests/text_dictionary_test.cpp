#include <gtest/gtest.h>

#include "dictdb/dcm_dict_fun.h"
#include "test_support.h"

#include <unistd.h>

namespace tarvex::dictdb {
namespace {

using namespace testing_support;

// Loads content written to a temporary ".txt" file.
class TextDictionary : public ::testing::Test {
protected:
    int load(std::string_view content, std::string_view name = "dict.txt") {
        writeFile(dir_.file(name), content);
        return dict_.LoadDictionary(dir_.file(name));
    }
    const RegDcmElemEntry* elem(const std::string& key) const {
        const auto found = dict_.DcmElems().find(key);
        return found != dict_.DcmElems().end() ? found->second.get() : nullptr;
    }

    TempDir dir_;
    RecordingSink sink_;
    CDCMDictFun dict_;
};

TEST_F(TextDictionary, ReadsBothSectionsWithCommentsAndLooseWhiteSpace) {
    ASSERT_EQ(load("anything before the header is ignored\r\n"
                   "\"9.9\",\"Not a UID row\",\"x\",\"y\"\r\n"
                   "  [reguid]  \r\n"
                   "; a comment\r\n"
                   "\r\n"
                   "\t\"1.2.840.10008.1.2\",\"Implicit VR Little Endian\",\"Transfer Syntax\","
                   "\"PS3.5\",\"extra field\"\r\n"
                   "[REGDCMELEM]\r\n"
                   ";\"0008\",\"0016\",\"Commented\",\"UI\",\"1\",\"\",0\r\n"
                   "\"0008\",\"0005\",\"Specific Character Set\",\"CS\",\"1-n\",\"\",0\r\n"
                   "  \"0040\",\"A730\",\"Content, Sequence\",\"SQ\",\"1\",\"Retired\",0  \r\n"
                   "\"60xx\",\"3000\",\"Overlay Data\",\"OW\",\"1\",\"\", 48\r\n"),
              1);
    EXPECT_TRUE(sink_.all().empty());

    ASSERT_EQ(dict_.UIDs().size(), 1U);
    const RegUIDEntry* uid = dict_.FindUID("1.2.840.10008.1.2");
    ASSERT_NE(uid, nullptr);
    EXPECT_EQ(uid->UIDName, "Implicit VR Little Endian");
    EXPECT_EQ(uid->UIDType, "Transfer Syntax");
    EXPECT_EQ(uid->Part, "PS3.5");

    ASSERT_EQ(dict_.DcmElems().size(), 3U);
    const RegDcmElemEntry* content = elem("0040A730");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->Name, "Content, Sequence");
    EXPECT_EQ(content->VR, "SQ");
    EXPECT_EQ(content->VM, "1");
    EXPECT_EQ(content->Status, "Retired");
    EXPECT_EQ(content->Wildcard, 0);
    ASSERT_NE(elem("60xx3000"), nullptr);
    EXPECT_EQ(elem("60xx3000")->Wildcard, 48);
    EXPECT_EQ(elem("00080016"), nullptr);
}

TEST_F(TextDictionary, ElementSectionBeforeUIDSectionIsSkipped) {
    ASSERT_EQ(load("[RegDcmElem]\n"
                   "\"0008\",\"0005\",\"Specific Character Set\",\"CS\",\"1-n\",\"\",0\n"
                   "[RegUID]\n"
                   "\"1.2\",\"Name\",\"Type\",\"Part\"\n"),
              1);
    EXPECT_EQ(dict_.UIDs().size(), 1U);
    EXPECT_TRUE(dict_.DcmElems().empty());
}

TEST_F(TextDictionary, UIDSectionWithoutElementHeaderLoadsUIDsOnly) {
    ASSERT_EQ(load("[RegUID]\n\"1.2\",\"Name\",\"Type\",\"Part\"\n"
                   "\"0008\",\"0005\",\"Specific Character Set\",\"CS\",\"1-n\",\"\",0\n"),
              1);
    EXPECT_EQ(dict_.UIDs().size(), 2U);  // the element row reads as a UID row
    EXPECT_TRUE(dict_.DcmElems().empty());
}

TEST_F(TextDictionary, HeadersWithMoreOnTheLineDoNotMatch) {
    ASSERT_EQ(load("[RegUID] ; uids\n\"1.2\",\"Name\",\"Type\",\"Part\"\n"), 1);
    EXPECT_TRUE(dict_.UIDs().empty());

    ASSERT_EQ(load("[RegUID]\n[RegDcmElem];\n"
                   "\"0008\",\"0005\",\"Specific Character Set\",\"CS\",\"1-n\",\"\",0\n"),
              1);
    EXPECT_TRUE(dict_.DcmElems().empty());
    EXPECT_EQ(dict_.UIDs().size(), 1U);  // the six-field row counts as a UID row
}

TEST_F(TextDictionary, LaterHeadersInElementSectionAreOrdinaryLines) {
    ASSERT_EQ(load("[RegUID]\n[RegDcmElem]\n[RegUID]\n"
                   "\"1.2\",\"Name\",\"Type\",\"Part\"\n"
                   "\"0010\",\"0010\",\"Patient's Name\",\"PN\",\"1\",\"\",0\n"),
              1);
    EXPECT_TRUE(dict_.UIDs().empty());
    ASSERT_EQ(dict_.DcmElems().size(), 1U);
    EXPECT_NE(elem("00100010"), nullptr);
}

TEST_F(TextDictionary, EmptySectionsAndNoHeaderLoadNothingAndSucceed) {
    ASSERT_EQ(load("[RegUID]\n[RegDcmElem]\n"), 1);
    EXPECT_TRUE(dict_.UIDs().empty());
    EXPECT_TRUE(dict_.DcmElems().empty());
    std::string name, vr, vm, status;
    EXPECT_EQ(dict_.FindTag(0x0010, 0x0010, name, vr, vm, status), 1);

    ASSERT_EQ(load("no header at all\n"), 1);
    EXPECT_TRUE(dict_.UIDs().empty());
    EXPECT_EQ(load(""), 1);
}

struct RowCase {
    const char* label;
    const char* row;  // one element row
    const char* key;  // nullptr: the row is skipped
    int wildcard;
    const char* status;
};

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.label;
}

class ElementRow : public TextDictionary, public ::testing::WithParamInterface<RowCase> {};

TEST_P(ElementRow, IsStoredOrSkipped) {
    const RowCase& c = GetParam();
    ASSERT_EQ(load(std::string("[RegUID]\n[RegDcmElem]\n") + c.row + "\n"), 1);
    if (c.key == nullptr) {
        EXPECT_TRUE(dict_.DcmElems().empty());
        return;
    }
    ASSERT_EQ(dict_.DcmElems().size(), 1U);
    const RegDcmElemEntry* entry = elem(c.key);
    ASSERT_NE(entry, nullptr) << "stored under " << dict_.DcmElems().begin()->first;
    EXPECT_EQ(entry->Wildcard, c.wildcard);
    EXPECT_EQ(entry->Status, c.status);
}

constexpr RowCase kRowCases[] = {
    {"plain", R"("0008","0005","N","CS","1","",0)", "00080005", 0, ""},
    {"space_after_comma_does_not_split", R"("0008","0005", "N","CS","1","",0)", nullptr, 0, ""},
    {"quoted_wildcard_discards_row", R"("0008","0005","N","CS","1","","0")", nullptr, 0, ""},
    {"no_wildcard_discards_row", R"("0008","0005","N","CS","1","")", nullptr, 0, ""},
    {"too_few_fields", R"("0008","0005","N","CS","1")", nullptr, 0, ""},
    {"wildcard_keeps_low_eight_bits", R"("60xx","3000","N","OW","1","",300)", "60xx3000", 44, ""},
    {"negative_wildcard", R"("60xx","3000","N","OW","1","",-1)", "60xx3000", 255, ""},
    {"wildcard_stops_at_non_digit", R"("60xx","3000","N","OW","1","", +48abc)", "60xx3000", 48, ""},
    {"no_digits_give_zero", R"("0008","0005","N","CS","1","Retired",)", "00080005", 0, "Retired"},
    {"status_cut_at_first_comma", R"("0008","0005","N","CS","1","A,B",7)", "00080005", 0, "A"},
    {"extra_fields_ignored", R"("0008","0005","N","CS","1","",0,"more")", "00080005", 0, ""},
    {"lower_case_hex_kept_as_written", R"("0040","a730","N","SQ","1","",0)", "0040a730", 0, ""},
    {"fields_trimmed_of_spaces_and_quotes", R"(" ""0008"" ","0005 ","N","CS","1",""Retired" ,0)",
     "00080005", 0, "Retired"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ElementRow, ::testing::ValuesIn(kRowCases),
                         [](const ::testing::TestParamInfo<RowCase>& param) {
                             return std::string(param.param.label);
                         });

TEST_F(TextDictionary, LaterDuplicateRowsWin) {
    ASSERT_EQ(load("[RegUID]\n"
                   "\"1.2\",\"First\",\"T\",\"P\"\n"
                   "\"1.2\",\"Second\",\"T\",\"P\"\n"
                   "[RegDcmElem]\n"
                   "\"0008\",\"0070\",\"Manufacturer\",\"LO\",\"1\",\"\",0\n"
                   "\"0008\",\"0070\",\"Equipment Manufacturer\",\"LO\",\"1\",\"\",0\n"),
              1);
    ASSERT_EQ(dict_.UIDs().size(), 1U);
    EXPECT_EQ(dict_.FindUID("1.2")->UIDName, "Second");
    ASSERT_EQ(dict_.DcmElems().size(), 1U);
    std::string name, vr, vm, status;
    ASSERT_EQ(dict_.FindTag(0x0008, 0x0070, name, vr, vm, status), 0);
    EXPECT_EQ(name, "Equipment Manufacturer");
}

TEST_F(TextDictionary, EveryLoadReplacesTheWholeDictionary) {
    ASSERT_EQ(load("[RegUID]\n\"1.2\",\"A\",\"T\",\"P\"\n[RegDcmElem]\n"
                   "\"0008\",\"0005\",\"N\",\"CS\",\"1\",\"\",0\n",
                   "first.txt"),
              1);
    ASSERT_EQ(load("[RegUID]\n\"1.3\",\"B\",\"T\",\"P\"\n", "second.txt"), 1);
    EXPECT_EQ(dict_.FindUID("1.2"), nullptr);
    EXPECT_NE(dict_.FindUID("1.3"), nullptr);
    EXPECT_TRUE(dict_.DcmElems().empty());
}

TEST_F(TextDictionary, UnreadableFileFailsAndLeavesTheDictionaryEmpty) {
    ASSERT_EQ(load("[RegUID]\n\"1.2\",\"A\",\"T\",\"P\"\n"), 1);
    EXPECT_EQ(dict_.LoadDictionary(dir_.file("missing.txt")), -1);
    EXPECT_TRUE(dict_.UIDs().empty());
    EXPECT_EQ(dict_.LoadDictionary(dir_.path().string() + "/.txt"), -1);
    fs::create_directory(dir_.path() / "folder.txt");
    EXPECT_EQ(dict_.LoadDictionary(dir_.file("folder.txt")), -1);
    EXPECT_TRUE(sink_.all().empty());
}

TEST_F(TextDictionary, EmptyPathAndOtherExtensionsKeepWhatIsLoaded) {
    ASSERT_EQ(load("[RegUID]\n\"1.2\",\"A\",\"T\",\"P\"\n"), 1);
    const std::string path = dict_.Path();
    EXPECT_EQ(dict_.LoadDictionary(""), 1);
    EXPECT_EQ(dict_.Path(), path);
    writeFile(dir_.file("dict.csv"), "[RegUID]\n\"1.3\",\"B\",\"T\",\"P\"\n");
    EXPECT_EQ(dict_.LoadDictionary(dir_.file("dict.csv")), 1);
    EXPECT_EQ(dict_.Path(), dir_.file("dict.csv"));
    EXPECT_NE(dict_.FindUID("1.2"), nullptr);
    EXPECT_EQ(dict_.FindUID("1.3"), nullptr);
}

TEST_F(TextDictionary, ExtensionMatchesInAnyCase) {
    EXPECT_EQ(load("[RegUID]\n\"1.2\",\"A\",\"T\",\"P\"\n", "dict.TXT"), 1);
    EXPECT_EQ(dict_.UIDs().size(), 1U);
    EXPECT_EQ(load("[RegUID]\n\"1.3\",\"A\",\"T\",\"P\"\n", "dict.tXt"), 1);
    EXPECT_NE(dict_.FindUID("1.3"), nullptr);
}

TEST_F(TextDictionary, RelativePathIsJoinedToCurrentFolderWithSlash) {
    writeFile(dir_.file("relative.Txt"), "[RegUID]\n\"1.2\",\"A\",\"T\",\"P\"\n");
    const fs::path previous = fs::current_path();
    fs::current_path(dir_.path());
    const int result = dict_.LoadDictionary("relative.Txt");
    const std::string cwd = fs::current_path().string();
    fs::current_path(previous);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dict_.Path(), cwd + "/relative.Txt");
    EXPECT_EQ(dict_.UIDs().size(), 1U);
}

struct SplitCase {
    const char* label;
    const char* line;
    const char* separator;
    std::vector<std::string> fields;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.label;
}

class SplitFieldsCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFieldsCases, SplitsAtEverySeparator) {
    std::vector<std::string> fields{"stale"};
    ASSERT_EQ(CDCMDictFun::SplitFields(GetParam().line, fields, GetParam().separator), 1);
    EXPECT_EQ(fields, GetParam().fields);
}

const SplitCase kSplitCases[] = {
    {"empty_line", "", ",\"", {""}},
    {"row", R"("a","b",0)", ",\"", {"\"a\"", "b\",0"}},
    {"comma_space_quote_is_no_separator", R"("a", "b")", ",\"", {R"("a", "b")"}},
    {"separator_at_end", R"(a,")", ",\"", {"a", ""}},
    {"overlapping_tail_is_dropped", "a", "aa", {""}},
};

INSTANTIATE_TEST_SUITE_P(Lines, SplitFieldsCases, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& param) {
                             return std::string(param.param.label);
                         });

TEST(SplitFields, EmptySeparatorLeavesFieldsUntouched) {
    std::vector<std::string> fields{"kept"};
    EXPECT_EQ(CDCMDictFun::SplitFields("a,b", fields, ""), 0);
    EXPECT_EQ(fields, std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace tarvex::dictdb
