#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "dictdb/dcm_dict_fun.h"
#include "test_support.h"
#include "testsupport/shared_dir.h"

namespace tarvex::dictdb {
namespace {

using namespace testing_support;

// Every test runs with messages recorded and the process-wide event log writing
// into a temporary folder.
class AccessDictionary : public ::testing::Test {
protected:
    AccessDictionary() : log_(dir_.file("Tarvex.log")) {}

    const RegDcmElemEntry* elem(const std::string& key) const {
        const auto found = dict_.DcmElems().find(key);
        return found != dict_.DcmElems().end() ? found->second.get() : nullptr;
    }
    std::string logText() const { return readFile(dir_.file("Tarvex.log")); }

    // One message shown with the error icon, starting with text, also in the log
    // under line.
    void expectReported(const std::string& text, int line) {
        ASSERT_EQ(sink_.all().size(), 1U);
        const Shown& shown = sink_.all().front();
        EXPECT_EQ(shown.icon, platform::MessageIcon::Error);
        EXPECT_EQ(shown.text.rfind(text, 0), 0U) << shown.text;
        EXPECT_GT(shown.text.size(), text.size()) << "no description";
        EXPECT_NE(logText().find("\tSource: .\\DCMDictFun(" + std::to_string(line) +
                                 ")\tMessageType: Categ_Error\n\r"),
                  std::string::npos)
            << logText();
        EXPECT_NE(logText().find("\tType_Error\t" + shown.text + "\n\r"), std::string::npos);
    }

    TempDir dir_;
    EventLogRedirect log_;
    RecordingSink sink_;
    CDCMDictFun dict_;
};

TEST_F(AccessDictionary, SmallDatabaseLoadsEveryRowAsAnExactRow) {
    ASSERT_EQ(dict_.LoadDictionary(testData("dict_small.mdb")), 1);
    EXPECT_TRUE(sink_.all().empty());
    EXPECT_TRUE(dict_.HasConnection());

    ASSERT_EQ(dict_.UIDs().size(), 5U);
    EXPECT_EQ(dict_.FindUID("1.2.840.10008.5.1.4.1.1.88.33")->UIDName, "Comprehensive SR");
    EXPECT_EQ(dict_.FindUID("1.2.840.10008.1.2")->Part, "PS3.5");

    ASSERT_EQ(dict_.DcmElems().size(), 21U);  // 22 rows, one key twice
    std::string name, vr, vm, status;
    ASSERT_EQ(dict_.FindTag(0x0010, 0x0010, name, vr, vm, status), 0);
    EXPECT_EQ(name, "Patient's Name");
    EXPECT_EQ(vr, "PN");
    ASSERT_EQ(dict_.FindTag(0x0008, 0x0010, name, vr, vm, status), 0);
    EXPECT_EQ(status, "Retired");
    ASSERT_EQ(dict_.FindTag(0x0008, 0x0070, name, vr, vm, status), 0);
    EXPECT_EQ(name, "Equipment Manufacturer");  // the later row
    ASSERT_EQ(dict_.FindTag(0x0008, 0x0090, name, vr, vm, status), 0);
    EXPECT_EQ(name, "");  // NULL reads as empty text
    EXPECT_EQ(vm, "");
    EXPECT_EQ(vr, "PN");

    ASSERT_NE(elem("60xx3000"), nullptr);
    EXPECT_EQ(elem("60xx3000")->Wildcard, 0);  // database rows never act as wildcards
    EXPECT_EQ(dict_.FindTag(0x6000, 0x3000, name, vr, vm, status), 1);
    EXPECT_NE(elem("0040a730"), nullptr);
    EXPECT_EQ(dict_.FindTag(0x0040, 0xA730, name, vr, vm, status), 1);
}

TEST_F(AccessDictionary, EmptyTablesLoadAnEmptyDictionary) {
    ASSERT_EQ(dict_.LoadDictionary(testData("dict_small.mdb")), 1);
    ASSERT_EQ(dict_.LoadDictionary(testData("dict_empty.mdb")), 1);
    EXPECT_TRUE(dict_.UIDs().empty());
    EXPECT_TRUE(dict_.DcmElems().empty());
    EXPECT_TRUE(sink_.all().empty());
}

TEST_F(AccessDictionary, NullsReadAsEmptyTexts) {
    ASSERT_EQ(dict_.LoadDictionary(testData("dict_nulls.mdb")), 1);
    EXPECT_EQ(dict_.FindUID("1.2.840.10008.1.2.1")->UIDName, "");
    ASSERT_NE(elem(""), nullptr);
    EXPECT_EQ(elem("")->Name, "Orphan Entry Without Tag");
    ASSERT_NE(elem("00100020"), nullptr);  // NULL Wildcard cell
    EXPECT_EQ(dict_.DcmElems().size(), 3U);
}

TEST_F(AccessDictionary, MissingWildcardColumnFailsOnTheFirstRowKeepingUIDs) {
    EXPECT_EQ(dict_.LoadDictionary(testData("dict_no_wildcard_rows.mdb")), -1);
    expectReported("Query error.\n", 649);
    EXPECT_NE(sink_.all().front().text.find("Wildcard"), std::string::npos);
    EXPECT_EQ(dict_.UIDs().size(), 2U);
    EXPECT_TRUE(dict_.DcmElems().empty());
}

TEST_F(AccessDictionary, MissingWildcardColumnInEmptyTableIsNoError) {
    ASSERT_EQ(dict_.LoadDictionary(testData("dict_no_wildcard_empty.mdb")), 1);
    EXPECT_TRUE(sink_.all().empty());
    EXPECT_EQ(dict_.UIDs().size(), 2U);
    EXPECT_TRUE(dict_.DcmElems().empty());
}

TEST_F(AccessDictionary, MissingUIDTableFailsBeforeTheElements) {
    ::testing::internal::CaptureStderr();
    const int result = dict_.LoadDictionary(testData("dict_no_reguid.mdb"));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -1);
    expectReported("Query table RegUID error.\n", 615);
    EXPECT_NE(sink_.all().front().text.find("RegUID is not a table in this database"),
              std::string::npos)
        << sink_.all().front().text;
    EXPECT_EQ(printed, "");  // mdbtools' own complaint went into the message, not stderr
    EXPECT_TRUE(dict_.UIDs().empty());
    EXPECT_TRUE(dict_.DcmElems().empty());
}

// mdbtools prints while another thread of the program writes to stderr too: the message gets
// mdbtools' words only, and the other thread's lines still reach the terminal.
TEST_F(AccessDictionary, OnlyTheLoadersOwnOutputIsCaptured) {
    std::atomic<bool> stop{false};
    std::atomic<int> lines{0};
    ::testing::internal::CaptureStderr();
    std::thread other([&] {
        while (!stop.load() || lines.load() < 50) {
            std::fprintf(stderr, "line from another thread\n");
            lines.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    while (lines.load() < 10) {
        std::this_thread::yield();
    }
    for (int i = 0; i < 20; ++i) {
        sink_.clear();
        EXPECT_EQ(dict_.LoadDictionary(testData("dict_no_reguid.mdb")), -1);
        ASSERT_EQ(sink_.all().size(), 1U);
        const std::string& shown = sink_.all().front().text;
        EXPECT_NE(shown.find("RegUID is not a table in this database"), std::string::npos)
            << shown;
        EXPECT_EQ(shown.find("another thread"), std::string::npos) << shown;
    }
    stop.store(true);
    other.join();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    std::size_t count = 0;
    for (std::size_t at = printed.find("line from another thread\n"); at != std::string::npos;
         at = printed.find("line from another thread\n", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, static_cast<std::size_t>(lines.load())) << "lines of the other thread were lost";
    EXPECT_EQ(printed.find("RegUID is not a table"), std::string::npos);
}

struct BadFileCase {
    const char* label;
    const char* content;  // nullptr: the file does not exist
};

void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.label;
}

class UnopenableDatabase : public AccessDictionary,
                           public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(UnopenableDatabase, KeepsThePreviousDictionary) {
    ASSERT_EQ(dict_.LoadDictionary(testData("dict_small.mdb")), 1);
    const std::string path = dir_.file("broken.Mdb");
    if (GetParam().content != nullptr) {
        writeFile(path, GetParam().content);
    }
    EXPECT_EQ(dict_.LoadDictionary(path), 0);
    expectReported("Connect to Database error.\n", 90);
    EXPECT_EQ(dict_.DcmElems().size(), 21U);
    EXPECT_EQ(dict_.UIDs().size(), 5U);
    EXPECT_EQ(dict_.Path(), path);
}

constexpr BadFileCase kBadFiles[] = {
    {"missing", nullptr},
    {"empty", ""},
    {"text", "[RegUID]\nthis is no database\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, UnopenableDatabase, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFileCase>& param) {
                             return std::string(param.param.label);
                         });

TEST_F(AccessDictionary, LoadingWithoutConnectionFailsOnTheUIDTable) {
    EXPECT_EQ(dict_.LoadDatabaseDictionary(), -1);
    expectReported("Query table RegUID error.\n", 615);
}

// The full database and the bundled text come from the same published dictionary:
// every ordinary row must agree, except where the text picks one VR of several.
TEST_F(AccessDictionary, FullDatabaseAgreesWithTheBundledText) {
    TARVEX_REQUIRE_SHARED(fullPath, "fixtures/mdb/dict_full.mdb");
    const std::string full = fullPath.string();
    ASSERT_EQ(dict_.LoadDictionary(full), 1);
    ASSERT_TRUE(sink_.all().empty());
    EXPECT_EQ(dict_.UIDs().size(), 454U);
    EXPECT_EQ(dict_.DcmElems().size(), 4992U);

    CDCMDictFun text;
    ASSERT_EQ(text.LoadDictionary(bundledDictionary()), 1);
    EXPECT_EQ(text.UIDs().size(), dict_.UIDs().size());
    ASSERT_EQ(text.DcmElems().size(), dict_.DcmElems().size());
    int vrChoices = 0;
    for (const auto& [key, row] : text.DcmElems()) {
        const RegDcmElemEntry* other = elem(key);
        ASSERT_NE(other, nullptr) << key;
        EXPECT_EQ(row->Name, other->Name) << key;
        EXPECT_EQ(row->VM, other->VM) << key;
        EXPECT_EQ(row->Status, other->Status) << key;
        if (row->VR != other->VR) {
            ++vrChoices;
            EXPECT_TRUE(other->VR == "NONE" || other->VR == "OB" || other->VR == "US") << key;
        }
    }
    EXPECT_LT(vrChoices, 20);
    for (const auto& [uid, row] : text.UIDs()) {
        ASSERT_NE(dict_.FindUID(uid), nullptr) << uid;
        EXPECT_EQ(row->UIDName, dict_.FindUID(uid)->UIDName) << uid;
    }
}

}  // namespace
}  // namespace tarvex::dictdb
