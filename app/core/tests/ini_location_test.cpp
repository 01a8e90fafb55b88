#include "appcore/ini_location.h"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "recording.h"
#include "testsupport/scratch_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using tarvex::app::chooseIniPath;
using tarvex::testing::put;
using tarvex::testing::RecordingSink;
using tarvex::testing::ScratchDir;
using tarvex::testing::slurp;

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = ::getenv(name)) {
            m_old = old;
        }
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// An installed layout: <root>/prefix/bin/tarvex, a home folder, and XDG_CONFIG_HOME unset.
class IniLocationTest : public ::testing::Test {
protected:
    IniLocationTest()
        : m_home("HOME", (m_dir.path() / "home").string()),
          m_config("XDG_CONFIG_HOME", std::nullopt) {
        fs::create_directories(bin());
        fs::create_directories(m_dir.path() / "home");
    }
    fs::path bin() const { return m_dir.path() / "prefix" / "bin"; }
    std::string program() const { return (bin() / "tarvex").string(); }
    fs::path userIni() const { return m_dir.path() / "home" / ".config" / "tarvex" / "tarvex.Ini"; }

    ScratchDir m_dir;
    ScopedEnv m_home;
    ScopedEnv m_config;
    RecordingSink m_sink;
};

TEST_F(IniLocationTest, InstalledProgramCreatesTheUserIniPointingAtItsData) {
    EXPECT_EQ(chooseIniPath(program()), userIni().string());
    std::string share = (m_dir.path() / "prefix" / "share" / "tarvex").string();
    EXPECT_EQ(slurp(userIni()), "[General]\nDataBaseFileName=" + share +
                                    "/dicom-dictionary.txt\nXMLFileName=" + share +
                                    "/SRParser.xsl\n");
    struct stat info {};
    ASSERT_EQ(::stat(userIni().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(m_sink.empty());
    EXPECT_FALSE(fs::exists(bin() / "tarvex.Ini"));
}

TEST_F(IniLocationTest, IniBesideTheProgramWins) {
    put(bin() / "tarvex.Ini", "[General]\n");
    EXPECT_EQ(chooseIniPath(program()), (bin() / "tarvex.Ini").string());
    EXPECT_FALSE(fs::exists(userIni().parent_path()));
}

TEST_F(IniLocationTest, ExistingUserIniIsKeptAsItIs) {
    fs::create_directories(userIni().parent_path());
    put(userIni(), "[General]\nXMLFileName=/mine.xsl\n");
    EXPECT_EQ(chooseIniPath(program()), userIni().string());
    EXPECT_EQ(slurp(userIni()), "[General]\nXMLFileName=/mine.xsl\n");
}

TEST_F(IniLocationTest, ConfigHomeIsUsedOnlyWhenAbsolute) {
    {
        ScopedEnv config("XDG_CONFIG_HOME", (m_dir.path() / "cfg").string());
        EXPECT_EQ(chooseIniPath(program()),
                  (m_dir.path() / "cfg" / "tarvex" / "tarvex.Ini").string());
    }
    ScopedEnv relative("XDG_CONFIG_HOME", "cfg");
    EXPECT_EQ(chooseIniPath(program()), userIni().string());
}

TEST_F(IniLocationTest, FolderThatCannotBeMadeIsReported) {
    put(m_dir.path() / "blocker", "a file where a folder must go");
    ScopedEnv config("XDG_CONFIG_HOME", (m_dir.path() / "blocker").string());
    EXPECT_EQ(chooseIniPath(program()),
              (m_dir.path() / "blocker" / "tarvex" / "tarvex.Ini").string());
    ASSERT_EQ(m_sink.size(), 1u);
    EXPECT_NE(m_sink.texts()[0].find("Cannot create the settings file"), std::string::npos);
}

}  // namespace
