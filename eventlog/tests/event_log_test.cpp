#include "eventlog/event_log.h"

#include <filesystem>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system_info.h"
#include "testsupport/recording_sink.h"
#include "testsupport/scratch_dir.h"

#include <unistd.h>

namespace tarvex::eventlog {
namespace {

namespace fs = std::filesystem;

using tarvex::testing::RecordingSink;
using tarvex::testing::slurp;
using TempDir = tarvex::testing::ScratchDir;

class LogOptionsGuard {
public:
    LogOptionsGuard() : saved_(GetLogOptions()) {}
    ~LogOptionsGuard() { SetLogOptions(saved_); }

private:
    std::uint8_t saved_;
};

EventRecordParts fixedParts() {
    EventRecordParts parts;
    parts.eventNumber = 1;
    parts.threadId = 0x1A4;
    parts.sourceFile = ".\\DCMDictFun";
    parts.line = 90;
    parts.category = Categ_Error;
    parts.year = 2026;
    parts.month = 3;
    parts.day = 7;
    parts.hour = 9;
    parts.minute = 5;
    parts.second = 1;
    parts.computerName = "ward-pc";
    parts.userName = "alice";
    parts.label = "Tarvex";
    parts.message = "Query error.\nno such table";
    return parts;
}

TEST(EventRecord, LayoutWithSourceLocation) {
    EXPECT_EQ(FormatEventRecord(fixedParts()),
              "\nEvent#: 000000001\tThread#: 000001A4\tSource: .\\DCMDictFun(90)\t"
              "MessageType: Categ_Error\n\r\tDate: 2026-03-07\tTime: 09:05:01\t"
              "Computer Name: ward-pc\tUser Name: alice\tTarvex\tType_Error\t"
              "Query error.\nno such table\n\r");
}

TEST(EventRecord, WithoutSourceAndUnknownNamesAndClock) {
    EventRecordParts parts = fixedParts();
    parts.withSource = false;
    parts.computerName.clear();
    parts.userName.clear();
    parts.year = parts.month = parts.day = parts.hour = parts.minute = parts.second = -1;
    parts.eventNumber = 123456789;
    parts.threadId = 0xFFFFFFFFL;
    EXPECT_EQ(FormatEventRecord(parts),
              "\nEvent#: 123456789\tThread#: FFFFFFFF\tMessageType: Categ_Error\n\r\t"
              "Date: -001--1--1\tTime: -1:-1:-1\tComputer Name: N.A.\tUser Name: N.A.\t"
              "Tarvex\tType_Error\tQuery error.\nno such table\n\r");
}

TEST(EventRecord, LongComputerNameIsWrittenWhole) {
    EventRecordParts parts = fixedParts();
    parts.computerName = std::string(64, 'h');
    EXPECT_NE(FormatEventRecord(parts).find("\tComputer Name: " + std::string(64, 'h') + "\t"),
              std::string::npos);
}

struct CategoryCase {
    int code;
    const char* category;
    const char* type;
};

void PrintTo(const CategoryCase& c, std::ostream* os) {
    *os << "code " << c.code;
}

class EventCategoryTexts : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(EventCategoryTexts, SelectsCategoryAndTypeText) {
    EventRecordParts parts = fixedParts();
    parts.category = GetParam().code;
    const std::string record = FormatEventRecord(parts);
    EXPECT_NE(record.find(std::string("MessageType: ") + GetParam().category + "\n\r"),
              std::string::npos)
        << record;
    EXPECT_NE(record.find(std::string("\tTarvex\t") + GetParam().type + "\t"), std::string::npos)
        << record;
}

constexpr CategoryCase kCategoryCases[] = {
    {0, "Categ_Fatal_Error", "Type_Error"},
    {1, "Categ_Error", "Type_Error"},
    {2, "Categ_Warning", "Type_Warning"},
    {3, "Categ_Infomation", "Type_Infomation"},
    {4, "Categ_Debug", "Type_Infomation"},
    {5, "Categ_Audit_Success", "Type_Audit_Success"},
    {6, "Categ_Audit_Failure", "Type_Audit_Failure"},
    {7, "Categ_Audit_Warning", "Type_Audit_Success"},
    {8, "Categ_Infomation", "Type_Infomation"},
    {-1, "Categ_Infomation", "Type_Infomation"},
};

INSTANTIATE_TEST_SUITE_P(AllCodes, EventCategoryTexts, ::testing::ValuesIn(kCategoryCases),
                         [](const ::testing::TestParamInfo<CategoryCase>& param) {
                             const int code = param.param.code;
                             return code < 0 ? "minus" + std::to_string(-code)
                                             : std::to_string(code);
                         });

TEST(WriteEvent, FirstEventCreatesFileWithOneRecord) {
    TempDir dir;
    const fs::path file = dir.path() / "Tarvex.log";
    CEventLog log(file.string(), "Tarvex");
    ASSERT_EQ(
        log.WriteEvent(".\\DCMDictFun", 615, Categ_Error, "Query table RegUID error.\nx", "bob"),
        1);
    const std::string content = slurp(file);
    std::ostringstream thread;
    thread << "\tThread#: " << std::uppercase << std::hex;
    thread.width(8);
    thread.fill('0');
    thread << static_cast<unsigned>(platform::threadId()) << "\t";

    ASSERT_FALSE(content.empty());
    EXPECT_EQ(content.rfind("\nEvent#: 000000001" + thread.str() +
                                "Source: .\\DCMDictFun(615)\tMessageType: Categ_Error\n\r\tDate: ",
                            0),
              0U)
        << content;
    const std::string host = platform::hostName().empty() ? "N.A." : platform::hostName();
    EXPECT_NE(content.find("\tComputer Name: " + host +
                           "\tUser Name: bob\tTarvex\tType_Error\t"
                           "Query table RegUID error.\nx\n\r"),
              std::string::npos)
        << content;
    EXPECT_EQ(content.size() - content.find("\tComputer Name: "),
              std::string("\tComputer Name: " + host +
                          "\tUser Name: bob\tTarvex\tType_Error\tQuery table RegUID error.\nx\n\r")
                  .size());
    EXPECT_EQ(log.EventCount(), 1);
}

TEST(WriteEvent, AppendsToExistingFileAndAsksSystemForEmptyUserName) {
    TempDir dir;
    const fs::path file = dir.path() / "Tarvex.log";
    std::ofstream(file, std::ios::binary) << "earlier contents";
    LogOptionsGuard guard;
    SetLogOptions(static_cast<std::uint8_t>(0xFF & ~kLogSourceLocation));

    CEventLog log(file.string(), "Tarvex");
    ASSERT_EQ(log.WriteEvent("src", 1, Categ_Warning, "one", ""), 1);
    ASSERT_EQ(log.WriteEvent("src", 2, Categ_Warning, "two", ""), 1);

    const std::string content = slurp(file);
    EXPECT_EQ(content.rfind("earlier contents\nEvent#: 000000001\tThread#: ", 0), 0U) << content;
    EXPECT_EQ(content.find("Source: "), std::string::npos) << content;
    const std::string user = platform::userName().empty() ? "N.A." : platform::userName();
    EXPECT_NE(content.find("\tUser Name: " + user +
                           "\tTarvex\tType_Warning\tone\n\r\nEvent#: "
                           "000000002\t"),
              std::string::npos)
        << content;
    EXPECT_EQ(content.substr(content.size() - 5), "two\n\r");
}

TEST(WriteEvent, EmptyFileNameShowsMessageAndStillCounts) {
    RecordingSink sink;
    CEventLog log;
    EXPECT_EQ(log.WriteEvent("src", 1, Categ_Error, "lost", ""), 0);
    EXPECT_EQ(log.WriteEvent("src", 1, Categ_Error, "lost", ""), 0);
    ASSERT_EQ(sink.all().size(), 2U);
    EXPECT_EQ(sink.all()[0].text, "Log file name unspecified ");
    EXPECT_EQ(sink.all()[0].icon, platform::MessageIcon::None);
    EXPECT_EQ(log.EventCount(), 2);
}

TEST(WriteEvent, UnopenableFileFailsSilentlyAndNextEventKeepsCounting) {
    RecordingSink sink;
    TempDir dir;
    CEventLog log((dir.path() / "missing-folder" / "Tarvex.log").string(), "Tarvex");
    EXPECT_EQ(log.WriteEvent("src", 1, Categ_Error, "lost", "u"), 0);
    EXPECT_TRUE(sink.all().empty());

    log.SetLogFile((dir.path() / "Tarvex.log").string());
    ASSERT_EQ(log.WriteEvent("src", 1, Categ_Error, "kept", "u"), 1);
    EXPECT_EQ(slurp(dir.path() / "Tarvex.log").rfind("\nEvent#: 000000002\t", 0), 0U);
}

TEST(GetEventLog, IsLabelledTarvexAndHasNoFileUntilSet) {
    EXPECT_EQ(&GetEventLog(), &GetEventLog());
    EXPECT_EQ(GetEventLog().Label(), "Tarvex");
    EXPECT_TRUE(GetEventLog().LogFile().empty());
    EXPECT_EQ(GetLogOptions(), 0xFF);
}

}  // namespace
}  // namespace tarvex::eventlog
