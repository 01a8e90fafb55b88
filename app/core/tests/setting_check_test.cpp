#include "appcore/setting_check.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "appcore/app_session.h"
#include "dcm/dcm_api.h"
#include "testsupport/recording_sink.h"
#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using tarvex::testing::put;
using tarvex::testing::ScratchDir;

const std::string kDictionary = std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt";

struct CheckCase {
    const char* name;
    bool dictionary;      // which check
    const char* file;     // "{scratch}/..." made from content, else a path as it is
    const char* content;  // written to file when not null
    const char* problem;  // nullptr: accepted; else a text the refusal holds
};
std::ostream& operator<<(std::ostream& out, const CheckCase& c) {
    return out << c.name;
}

class SettingCheckTest : public ::testing::TestWithParam<CheckCase> {
protected:
    ScratchDir m_dir;
};

TEST_P(SettingCheckTest, AcceptsOnlyFilesThatLoad) {
    const CheckCase& c = GetParam();
    std::string path = c.file;
    if (const std::string marker = "{scratch}"; path.rfind(marker, 0) == 0) {
        path = m_dir.path().string() + path.substr(marker.size());
    } else if (const std::string source = "{source}"; path.rfind(source, 0) == 0) {
        path = std::string(TARVEX_SOURCE_DIR) + path.substr(source.size());
    }
    if (c.content != nullptr) {
        put(path, c.content);
    }
    if (std::string(c.name) == "DictionaryFolder") {
        fs::create_directory(path);
    }
    tarvex::testing::RecordingSink quiet;  // nothing may reach the user's screen from a check
    const std::optional<std::string> problem = c.dictionary
                                                   ? tarvex::app::checkDictionaryFile(path)
                                                   : tarvex::app::checkStylesheetFile(path);
    EXPECT_TRUE(quiet.empty()) << quiet.texts().front();
    if (c.problem == nullptr) {
        EXPECT_FALSE(problem.has_value()) << *problem;
        return;
    }
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
    if (!path.empty()) {
        EXPECT_NE(problem->find(path), std::string::npos) << "the message must name the path";
    }
}

const CheckCase kChecks[] = {
    {"BundledDictionary", true, "{source}/data/dicom-dictionary.txt", nullptr, nullptr},
    {"AccessDictionary", true, "{source}/dictdb/tests/data/dict_small.mdb", nullptr, nullptr},
    {"NoDictionary", true, "", nullptr, "Choose the dictionary file"},
    {"MissingDictionary", true, "{scratch}/gone.txt", nullptr, "No such file or directory"},
    {"DictionaryFolder", true, "{scratch}/folder.txt", nullptr, "Is a directory"},
    {"OtherExtension", true, "{scratch}/tags.csv", "\"0010\",\"0010\"\n",
     "neither a text dictionary (.txt) nor an Access database (.mdb)"},
    {"TextWithoutEntries", true, "{scratch}/notes.txt", "just some notes\n", "holds no entries"},
    {"AccessFileThatIsText", true, "{scratch}/fake.mdb", "not a database at all\n",
     "Connect to Database error."},
    {"AccessWithoutUidTable", true, "{source}/dictdb/tests/data/dict_no_reguid.mdb", nullptr,
     "Query table RegUID error.\nRegUID is not a table in this database"},
    {"BundledStylesheet", false, "{source}/data/SRParser.xsl", nullptr, nullptr},
    {"NoStylesheet", false, "", nullptr, "Choose the stylesheet file"},
    {"MissingStylesheet", false, "{scratch}/gone.xsl", nullptr, "No such file or directory"},
    {"StylesheetNotXml", false, "{scratch}/broken.xsl", "<xsl:stylesheet unclosed",
     "is not a working XSL stylesheet"},
    {"XmlButNotXslt", false, "{scratch}/plain.xsl", "<report/>",
     "is not a working XSL stylesheet"},
    {"StylesheetWithAnUnknownFunction", false, "{scratch}/faulty.xsl",
     "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
     "<xsl:template match=\"/\"><xsl:value-of select=\"no-such-function()\"/></xsl:template>"
     "</xsl:stylesheet>",
     "is not a working XSL stylesheet"},
    {"SmallWorkingStylesheet", false, "{scratch}/small.xsl",
     "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
     "<xsl:template match=\"/\"><html/></xsl:template></xsl:stylesheet>",
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Paths, SettingCheckTest, ::testing::ValuesIn(kChecks),
                         [](const ::testing::TestParamInfo<CheckCase>& param) {
                             return std::string(param.param.name);
                         });

// The check loads a dictionary of its own: the one in use keeps its names.
TEST(SettingCheck, LeavesTheDictionaryInUseAlone) {
    ScratchDir dir;
    const fs::path other = dir.path() / "other.txt";
    put(other, "[RegUID]\n[RegDcmElem]\n\"0010\",\"0010\",\"Other Name\",\"PN\",\"1\",\"\",0\n");
    tarvex::app::loadDictionaryAndRegister(kDictionary);
    ASSERT_FALSE(tarvex::app::checkDictionaryFile(other.string()).has_value());
    char name[DCM_NAME_BUFFER_SIZE] = {};
    VRCode vr = 0;
    ASSERT_EQ(DCM_LookupTag(0x00100010U, name, &vr), 0);
    EXPECT_STREQ(name, "Patient's Name");
}

}  // namespace
