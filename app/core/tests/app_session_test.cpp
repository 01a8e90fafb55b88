#include "appcore/app_session.h"

#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appcore/ini_profile.h"
#include "dcm/dcm_api.h"
#include "dictdb/dcm_dict_fun.h"
#include "eventlog/event_log.h"
#include "recording.h"
#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvex::app;
using tarvex::testing::put;
using tarvex::testing::RecordingSink;
using tarvex::testing::ScratchDir;
using tarvex::testing::slurp;

// A two-row dictionary in the viewer's text format.
void writeDictionary(const fs::path& path, const std::string& name) {
    put(path, "[RegUID]\n[RegDcmElem]\n\"0010\",\"0010\",\"" + name +
                  "\",\"PN\",\"1\",\"DICOM\",0\n\"0008\",\"0060\",\"Modality\",\"CS\",\"1\","
                  "\"DICOM\",0\n");
}

std::string nameOf(std::uint32_t tag) {
    std::array<char, DCM_NAME_BUFFER_SIZE> name{};
    VRCode vr = 0;
    if (DCM_LookupTag(tag, name.data(), &vr) != 0) {
        return "<lookup failed>";
    }
    return name.data();
}

class SessionTest : public ::testing::Test {
protected:
    void TearDown() override {
        tarvex::dictdb::CDCMDictFun::DestroyDictionary();
        CIniProfile::Release(1);
    }
    std::string ini() const { return (m_dir.path() / "conf" / "tarvex.Ini").string(); }
    ScratchDir m_dir;
    RecordingSink m_sink;
};

TEST_F(SessionTest, StartUpLoadsTheConfiguredDictionaryAndExitTidiesTheIni) {
    fs::create_directories(m_dir.path() / "conf" / "dict");
    writeDictionary(m_dir.path() / "conf" / "dict" / "tags.txt", "Patient's Name");
    put(ini(), "  [General]\n  DataBaseFileName=./dict/tags.txt\n[Other]\n");

    runStartupSteps({ini()});
    EXPECT_EQ(nameOf(0x00100010), "Patient's Name");
    EXPECT_EQ(tarvex::eventlog::GetEventLog().LogFile(),
              (m_dir.path() / "conf" / "Tarvex.log").string());
    ASSERT_NE(tarvex::dictdb::CDCMDictFun::GetDictionary(), nullptr);

    runExitSteps();
    EXPECT_EQ(tarvex::dictdb::CDCMDictFun::GetDictionary(), nullptr);
    EXPECT_EQ(CIniProfile::Get(), nullptr);
    EXPECT_EQ(slurp(ini()), "[General]\nDataBaseFileName=./dict/tags.txt\n\n[Other]\n");
    EXPECT_TRUE(m_sink.empty());
}

TEST_F(SessionTest, StartUpWithoutADictionarySettingStillRegistersTheLookup) {
    fs::create_directories(m_dir.path() / "conf");
    put(ini(), "[General]\n");
    runStartupSteps({ini()});
    // Ready (no 1106), but no names.
    EXPECT_EQ(nameOf(0x00100010), "");
    runExitSteps();
}

TEST_F(SessionTest, SettingsAreReadAbsoluteWrittenRelativeAndTheDictionaryReloaded) {
    fs::create_directories(m_dir.path() / "conf");
    writeDictionary(m_dir.path() / "conf" / "old.txt", "Old Name");
    writeDictionary(m_dir.path() / "new.txt", "New Name");
    put(ini(), "[General]\nDataBaseFileName=./old.txt\nXMLFileName=/styles/sr.xsl\n");
    runStartupSteps({ini()});
    ASSERT_EQ(nameOf(0x00100010), "Old Name");

    ReportSettings now = readSettings();
    EXPECT_EQ(now.dictionaryPath, (m_dir.path() / "conf" / "old.txt").string());
    EXPECT_EQ(now.stylesheetPath, "/styles/sr.xsl");

    applySettings(
        {(m_dir.path() / "new.txt").string(), (m_dir.path() / "conf" / "sr.xsl").string()});
    EXPECT_EQ(nameOf(0x00100010), "New Name");
    EXPECT_EQ(slurp(ini()), "[General]\nDataBaseFileName=" + (m_dir.path() / "new.txt").string() +
                                "\nXMLFileName=./sr.xsl\n");
    EXPECT_EQ(readSettings().stylesheetPath, (m_dir.path() / "conf" / "sr.xsl").string());
    runExitSteps();
}

struct IniOptionCase {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> ini;
    std::vector<std::string> rest;
};
std::ostream& operator<<(std::ostream& out, const IniOptionCase& c) {
    return out << c.name;
}
class IniOption : public ::testing::TestWithParam<IniOptionCase> {};

TEST_P(IniOption, IsTakenOutOfTheArguments) {
    std::vector<std::string> args = GetParam().args;
    EXPECT_EQ(takeIniOption(args), GetParam().ini);
    EXPECT_EQ(args, GetParam().rest);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, IniOption,
    ::testing::Values(
        IniOptionCase{"Absent", {"a.dcm"}, std::nullopt, {"a.dcm"}},
        IniOptionCase{"Separate", {"--ini", "/x.Ini", "a.dcm"}, "/x.Ini", {"a.dcm"}},
        IniOptionCase{"Joined", {"a.dcm", "--ini=/y.Ini"}, "/y.Ini", {"a.dcm"}},
        IniOptionCase{"MissingValue", {"a.dcm", "--ini"}, std::nullopt, {"a.dcm", "--ini"}},
        IniOptionCase{"AfterDoubleDash", {"--", "--ini", "f"}, std::nullopt, {"--", "--ini", "f"}}),
    [](const ::testing::TestParamInfo<IniOptionCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace
