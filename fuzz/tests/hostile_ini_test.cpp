// Settings a user or another program left in a bad state: very long values, control
// characters, line breaks, values that name folders or missing files, and an INI
// file the process cannot read. Each gives a clear message and loses no setting.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "appcore/app_session.h"
#include "appcore/ini_profile.h"
#include "appcore/tarvex_doc.h"
#include "hostile_support.h"
#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::reliability {
namespace {

namespace fs = std::filesystem;
using app::CIniProfile;

class HostileIni : public ::testing::Test {
protected:
    void SetUp() override {
        ini_ = (dir_ / "viewer.Ini").string();
        // The document's private temporary folder lives in the scratch folder too.
        runtime_.emplace("XDG_RUNTIME_DIR", std::nullopt);
        tmpdir_.emplace("TMPDIR", dir_.path().string());
        platform::removePrivateTempFolder();
        app::loadDictionaryAndRegister(kBundledDictionary);
    }
    void TearDown() override {
        CIniProfile::Release(1);
        platform::removePrivateTempFolder();
    }

    CIniProfile& acquire(const std::string& content) {
        put(ini_, content);
        CIniProfile::Acquire(0, ini_);
        return *CIniProfile::Get();
    }
    std::string read(const std::string& key) {
        std::string value;
        (void)CIniProfile::Get()->Read("General", key, value);
        return value;
    }

    ScratchDir dir_;
    std::string ini_;
    std::optional<EnvOverride> runtime_;
    std::optional<EnvOverride> tmpdir_;
    RecordingSink sink_;
};

TEST_F(HostileIni, VeryLongValueIsCutOnReadAndKeptWholeInTheFile) {
    const std::string longValue(100'000, 'a');
    CIniProfile& ini =
        acquire("[General]\nXMLFileName=" + longValue + "\nDataBaseFileName=/d.txt\n");
    EXPECT_EQ(read("XMLFileName"), std::string(10239, 'a'));
    ASSERT_EQ(ini.Write("General", "Other", "1"), 1);
    EXPECT_NE(slurp(ini_).find("XMLFileName=" + longValue + "\n"), std::string::npos)
        << "a write of another key cut or lost the long value";
    EXPECT_EQ(read("DataBaseFileName"), "/d.txt");
}

TEST_F(HostileIni, ControlCharactersInsideValuesReadBackAsStored) {
    const std::string value = "/styles/\x01\x1b[31m\x7fsheet\tname.xsl";
    CIniProfile& ini = acquire("[General]\n");
    ASSERT_EQ(ini.Write("General", "XMLFileName", value), 1);
    EXPECT_EQ(read("XMLFileName"), value);
}

TEST_F(HostileIni, LineBreakInAWrittenValueCannotPlantAnotherKey) {
    CIniProfile& ini = acquire("[General]\nXMLFileName=/good.xsl\n");
    const std::string before = slurp(ini_);
    for (const char* value : {"/a.xsl\nDataBaseFileName=/evil.txt", "/a.xsl\r[Evil]\rKey=1"}) {
        EXPECT_EQ(ini.Write("General", "XMLFileName", value), 0) << value;
        EXPECT_EQ(read("DataBaseFileName"), "");
        EXPECT_EQ(read("XMLFileName"), "/good.xsl");
    }
    EXPECT_EQ(slurp(ini_), before);
    ASSERT_FALSE(sink_.empty());
    EXPECT_EQ(sink_.texts().back(), "Write data ERROR to INI file:General,XMLFileName");
}

TEST_F(HostileIni, StylesheetSettingThatNamesAFolderOrMissingFileIsReported) {
    fs::create_directory(dir_ / "styles.xsl");
    for (const std::string& stylesheet :
         {(dir_ / "styles.xsl").string(), (dir_ / "missing.xsl").string(), std::string()}) {
        acquire("[General]\nXMLFileName=" + stylesheet + "\n");
        RecordingView view;
        app::CTarvexDoc doc(&view);
        sink_.clear();
        EXPECT_FALSE(doc.open(kSampleReport)) << stylesheet;
        EXPECT_EQ(sink_.joined(), "invalidate xsl file.\n") << stylesheet;
        EXPECT_TRUE(view.pages.empty()) << stylesheet;
        CIniProfile::Release(1);
    }
}

TEST_F(HostileIni, DictionarySettingThatNamesAFolderOrMissingFileStillOpensReports) {
    fs::create_directory(dir_ / "dictionary.txt");
    for (const std::string& dictionary :
         {(dir_ / "dictionary.txt").string(), (dir_ / "missing.txt").string()}) {
        acquire("[General]\nXMLFileName=" + kBundledStylesheet + "\n");
        app::loadDictionaryAndRegister(dictionary);
        RecordingView view;
        app::CTarvexDoc doc(&view);
        EXPECT_TRUE(doc.open(kSampleReport)) << dictionary << "\n" << sink_.joined();
        ASSERT_EQ(view.pages.size(), 1U) << dictionary;
        EXPECT_TRUE(fs::is_regular_file(view.pages[0]));
        CIniProfile::Release(1);
    }
    app::loadDictionaryAndRegister(kBundledDictionary);
}

// The INI file exists but this process may not read it: reads give "", and a write must
// not replace the file with one that holds only the written key.
TEST_F(HostileIni, UnreadableIniFileIsNeverReplaced) {
    const std::string content = "[General]\nXMLFileName=/keep.xsl\nDataBaseFileName=/keep.txt\n";
    put(ini_, content);
    ASSERT_EQ(::chmod(ini_.c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);  // the child may be another user
    const ChildResult child = runInChild([this]() -> std::string {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            return "cannot become nobody";
        }
        RecordingSink sink;
        CIniProfile::Acquire(0, ini_);
        std::string value;
        (void)CIniProfile::Get()->Read("General", "XMLFileName", value);
        const int written = CIniProfile::Get()->Write("General", "XMLFileName", "/new.xsl");
        CIniProfile::Release(1);
        return "read=" + value + ";written=" + std::to_string(written) + ";" + sink.joined();
    });
    ASSERT_EQ(child.exitCode, 0) << child.report;
    EXPECT_EQ(child.report.substr(0, child.report.find(';', 6) + 1), "read=;written=0;")
        << child.report;
    EXPECT_NE(child.report.find("Write data ERROR to INI file:General,XMLFileName"),
              std::string::npos)
        << child.report;
    ASSERT_EQ(::chmod(ini_.c_str(), 0600), 0);
    EXPECT_EQ(slurp(ini_), content) << "the unreadable INI file was replaced";
}

}  // namespace
}  // namespace tarvex::reliability
