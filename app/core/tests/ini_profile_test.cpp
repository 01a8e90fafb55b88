#include "appcore/ini_profile.h"

#include <chrono>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "recording.h"
#include "testsupport/scratch_dir.h"

namespace {

using tarvex::app::CIniProfile;
using tarvex::testing::put;
using tarvex::testing::RecordingSink;
using tarvex::testing::ScratchDir;
using tarvex::testing::slurp;

// One store per test, on an INI file in a scratch folder (which is then the base folder).
class IniProfileTest : public ::testing::Test {
protected:
    void TearDown() override { CIniProfile::Release(1); }
    CIniProfile& acquire(const std::string& content) {
        put(ini(), content);
        CIniProfile::Acquire(0, ini());
        return *CIniProfile::Get();
    }
    std::string ini() const { return (m_dir.path() / "tarvex.Ini").string(); }
    std::string base() const { return m_dir.str() + "/"; }
    std::string read(const std::string& section, const std::string& key) {
        std::string value = "garbage";
        EXPECT_EQ(CIniProfile::Get()->Read(section, key, value), 1);
        return value;
    }
    ScratchDir m_dir;
    RecordingSink m_sink;
};

TEST(IniPath, BesideTheExecutableWithIniExtension) {
    EXPECT_EQ(tarvex::app::defaultIniPathFor("/opt/t/tarvex"), "/opt/t/tarvex.Ini");
    EXPECT_EQ(tarvex::app::defaultIniPathFor("/opt/t/tarvex.exe"), "/opt/t/tarvex.Ini");
    EXPECT_EQ(tarvex::app::defaultIniPathFor("/opt/t.d/conv"), "/opt/t.d/conv.Ini");
    EXPECT_EQ(tarvex::app::defaultIniPathFor("/opt/a.b.c"), "/opt/a.b.Ini");
}

TEST(IniAcquire, DefaultsToTheExecutablesIniAndFolder) {
    CIniProfile::Acquire(0, "");
    std::string exe = tarvex::platform::executablePath();
    EXPECT_EQ(CIniProfile::Get()->iniPath(), exe + ".Ini");
    EXPECT_EQ(CIniProfile::Get()->baseFolder(), tarvex::platform::folderOfPath(exe));
    CIniProfile::Release(1);
    EXPECT_EQ(CIniProfile::Get(), nullptr);
}

struct ReadCase {
    const char* name;
    const char* stored;    // value as it stands in the file
    const char* expected;  // "@" stands for the base folder
};
std::ostream& operator<<(std::ostream& out, const ReadCase& c) {
    return out << c.stored;
}

class IniReadForms : public IniProfileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadForms, RelativeFormsBecomeAbsolute) {
    const ReadCase& c = GetParam();
    acquire(std::string("[General]\nXMLFileName=") + c.stored + "\n");
    std::string expected = c.expected;
    if (auto at = expected.find('@'); at != std::string::npos) {
        expected.replace(at, 1, base());
    }
    EXPECT_EQ(read("General", "XMLFileName"), expected);
}

const ReadCase kReadCases[] = {
    {"DotSlash", "./dict/tags.txt", "@dict/tags.txt"},
    {"WindowsDotBackslash", ".\\dict\\tags.Txt", "@dict/tags.Txt"},
    // Only the leading form is the base folder; "../" and "/./" inside are path segments.
    {"ParentInside", "./../share/tarvex/x.xsl", "@../share/tarvex/x.xsl"},
    {"DotSlashInside", "./a/./b", "@a/./b"},
    {"Absolute", "/usr/share/x.xsl", "/usr/share/x.xsl"},
    {"PlainRelative", "dict/tags.txt", "dict/tags.txt"},
    {"Quoted", "\"./quoted.xsl\"", "@quoted.xsl"},
    {"SpacesTrimmed", "   /x.xsl   ", "/x.xsl"},
    {"Empty", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Forms, IniReadForms, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(IniProfileTest, SectionsAndKeysMatchWithoutCaseAndTheFirstWins) {
    acquire(
        "; comment\n[general]\n  xmlfilename = /first.xsl\nXMLFileName=/second.xsl\n"
        "[General]\nXMLFileName=/third.xsl\n[Other]\nKey=v\n");
    EXPECT_EQ(read("General", "XMLFileName"), "/first.xsl");
    EXPECT_EQ(read("OTHER", "key"), "v");
    EXPECT_EQ(read("General", "Key"), "");
    EXPECT_EQ(read("Missing", "XMLFileName"), "");
}

TEST_F(IniProfileTest, MissingFileReadsEmptyAndAWriteCreatesIt) {
    CIniProfile::Acquire(0, ini());
    EXPECT_EQ(read("General", "DataBaseFileName"), "");
    ASSERT_EQ(CIniProfile::Get()->Write("General", "DataBaseFileName", base() + "d.txt"), 1);
    EXPECT_EQ(slurp(ini()), "[General]\nDataBaseFileName=./d.txt\n");
    EXPECT_EQ(read("General", "DataBaseFileName"), base() + "d.txt");
}

TEST_F(IniProfileTest, WriteReplacesInPlaceAndKeepsOtherLines) {
    CIniProfile& store = acquire(
        "; settings\n[General]\nDataBaseFileName=/old.txt\n"
        "XMLFileName=/old.xsl\n\n[Other]\nkeep=me\n");
    ASSERT_EQ(store.Write("general", "XMLFILENAME", "/new.xsl"), 1);
    ASSERT_EQ(store.Write("General", "Added", "1"), 1);
    ASSERT_EQ(store.Write("Third", "k", "v"), 1);
    EXPECT_EQ(slurp(ini()),
              "; settings\n[General]\nDataBaseFileName=/old.txt\nXMLFILENAME=/new.xsl\nAdded=1\n"
              "\n[Other]\nkeep=me\n[Third]\nk=v\n");
}

TEST_F(IniProfileTest, WriteStoresPathsBelowTheBaseFolderRelative) {
    CIniProfile& store = acquire("");
    std::string upper = base();
    for (char& ch : upper) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    ASSERT_EQ(store.Write("S", "below", base() + "dict/tags.txt"), 1);
    ASSERT_EQ(store.Write("S", "outside", "/elsewhere/x.xsl"), 1);
    ASSERT_EQ(store.Write("S", "othercase", upper + "x.xsl"), 1);
    ASSERT_EQ(store.Write("S", "twice", base() + "a" + base()), 1);
    EXPECT_EQ(slurp(ini()), "[S]\nbelow=./dict/tags.txt\noutside=/elsewhere/x.xsl\nothercase=" +
                                upper + "x.xsl\ntwice=./a" + base() + "\n");
    EXPECT_EQ(read("S", "below"), base() + "dict/tags.txt");
    EXPECT_TRUE(m_sink.empty());
}

TEST_F(IniProfileTest, RefusedWriteShowsTheMessageAndKeepsTheFile) {
    CIniProfile::Acquire(0, (m_dir.path() / "no" / "such" / "t.Ini").string());
    EXPECT_EQ(CIniProfile::Get()->Write("General", "XMLFileName", "/x.xsl"), 0);
    ASSERT_EQ(m_sink.size(), 1u);
    EXPECT_EQ(m_sink.texts()[0], "Write data ERROR to INI file:General,XMLFileName");
}

TEST_F(IniProfileTest, ValuesWithLineBreaksAreRefusedAndCannotAddEntries) {
    CIniProfile& store = acquire("[General]\nXMLFileName=/a.xsl\n");
    EXPECT_EQ(store.Write("General", "XMLFileName", "/b.xsl\n[General]\nDataBaseFileName=/evil"),
              0);
    EXPECT_EQ(store.Write("General", "XMLFileName", "/b.xsl\rX=1"), 0);
    EXPECT_EQ(slurp(ini()), "[General]\nXMLFileName=/a.xsl\n");
    EXPECT_EQ(m_sink.size(), 2u);
}

TEST_F(IniProfileTest, LongValuesAreCutToTheReadersBuffer) {
    acquire("[General]\nXMLFileName=/" + std::string(20000, 'x') + "\n");
    EXPECT_EQ(read("General", "XMLFileName").size(), 10239u);
}

TEST_F(IniProfileTest, OnlyTheLastReleaseTidiesTheFile) {
    const std::string messy = "  ; head\n  [General]\n\tA=1\n[Second]\n   B=2\n\n\n[Third]\n";
    acquire(messy);
    CIniProfile::Acquire(0, "/ignored/by/later/acquisitions.Ini");
    EXPECT_EQ(CIniProfile::Get()->referenceCount(), 2);
    EXPECT_EQ(CIniProfile::Get()->iniPath(), ini());
    CIniProfile::Release(0);
    ASSERT_NE(CIniProfile::Get(), nullptr);
    EXPECT_EQ(slurp(ini()), messy);
    CIniProfile::Release(0);
    EXPECT_EQ(CIniProfile::Get(), nullptr);
    // Leading whitespace gone; exactly one empty line before each later section header;
    // other empty lines stay.
    EXPECT_EQ(slurp(ini()), "; head\n[General]\nA=1\n\n[Second]\nB=2\n\n\n[Third]\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_TRUE(m_sink.empty());
}

TEST_F(IniProfileTest, ForcedReleaseTidiesAtOnceAndCrLfFilesComeOutClean) {
    acquire("[A]\r\nx=1\r\n  [B]\r\n");
    CIniProfile::Acquire(0, "");
    CIniProfile::Release(1);
    EXPECT_EQ(CIniProfile::Get(), nullptr);
    EXPECT_EQ(slurp(ini()), "[A]\nx=1\n\n[B]\n");
}

TEST_F(IniProfileTest, TidyWithoutAFileDoesNothing) {
    CIniProfile::Acquire(0, ini());
    CIniProfile::Release(0);
    EXPECT_FALSE(std::filesystem::exists(ini()));
    EXPECT_TRUE(m_sink.empty());
}

TEST_F(IniProfileTest, TidyThatCannotWriteShowsTheMessage) {
    // Readable, indented, and in a folder nobody can create files in, not even root.
    CIniProfile::Acquire(0, "/proc/net/dev");
    CIniProfile::Release(0);
    ASSERT_EQ(m_sink.size(), 1u);
    EXPECT_EQ(m_sink.texts()[0].rfind("Open file error:/proc/net/dev", 0), 0u) << m_sink.texts()[0];
}

TEST_F(IniProfileTest, AnAlreadyTidyFileIsLeftAlone) {
    acquire("[General]\nA=1\n\n[Second]\n");
    auto earlier = std::filesystem::last_write_time(ini()) - std::chrono::hours(1);
    std::filesystem::last_write_time(ini(), earlier);
    CIniProfile::Release(0);
    EXPECT_EQ(std::filesystem::last_write_time(ini()), earlier);
    EXPECT_TRUE(m_sink.empty());
}

TEST_F(IniProfileTest, BaseFolderStaysWhenTheCurrentFolderMoves) {
    acquire("[General]\nXMLFileName=./x.xsl\n");
    std::string before = tarvex::platform::currentFolder();
    ASSERT_TRUE(tarvex::platform::setCurrentFolder("/"));
    std::string value = read("General", "XMLFileName");
    ASSERT_TRUE(tarvex::platform::setCurrentFolder(before));
    EXPECT_EQ(value, base() + "x.xsl");
}

}  // namespace
