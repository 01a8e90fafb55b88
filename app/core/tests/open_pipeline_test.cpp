#include "appcore/open_pipeline.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appcore/app_session.h"
#include "appcore/ini_profile.h"
#include "platform/file_system.h"
#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using tarvex::app::OpenStep;
using tarvex::app::PreparedReport;
using tarvex::testing::put;
using tarvex::testing::ScratchDir;

const std::string kSample = std::string(TARVEX_SOURCE_DIR) + "/data/samples/sample-sr.dcm";
const std::string kDictionary = std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt";

struct StopCase {
    const char* name;
    bool xmlInput;
    int stopAt;  // index into the steps seen; -1 never stops
    std::vector<OpenStep> steps;  // asked in this order
    PreparedReport::Outcome outcome;
    bool converted;  // the XML report was written
};
std::ostream& operator<<(std::ostream& out, const StopCase& c) {
    return out << c.name;
}

class OpenPipelineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", m_dir.path().c_str(), 1);
        tarvex::platform::removePrivateTempFolder();
        put(m_dir.path() / "style.xsl", "<xsl:stylesheet/>");
        put(m_dir.path() / "viewer.Ini", "[General]\nXMLFileName=./style.xsl\n");
        tarvex::app::CIniProfile::Acquire(0, (m_dir.path() / "viewer.Ini").string());
        tarvex::app::loadDictionaryAndRegister(kDictionary);
    }
    void TearDown() override {
        tarvex::app::CIniProfile::Release(1);
        tarvex::platform::removePrivateTempFolder();
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    ScratchDir m_dir;
};

class OpenPipelineTest : public OpenPipelineFixture,
                         public ::testing::WithParamInterface<StopCase> {};

// The gate is asked before every step, in order; false stops the open there and nothing of
// the later steps happens.
TEST_P(OpenPipelineTest, GateSeesEveryStepAndCanStopAtEach) {
    const StopCase& c = GetParam();
    std::string input = kSample;
    if (c.xmlInput) {
        input = (m_dir.path() / "saved.xml").string();
        put(input, "<?xml version='1.0'?><r/>");
    }
    std::vector<OpenStep> seen;
    const PreparedReport prepared =
        tarvex::app::prepareReport(input, [&seen, &c](OpenStep step) {
            seen.push_back(step);
            return static_cast<int>(seen.size()) - 1 != c.stopAt;
        });
    EXPECT_EQ(seen, c.steps);
    EXPECT_EQ(prepared.outcome, c.outcome);
    std::string temp;
    std::string error;
    ASSERT_TRUE(tarvex::platform::privateTempFolder(temp, error)) << error;
    EXPECT_EQ(fs::exists(temp + "sample-sr.dcm.xml"), c.converted);
    if (c.outcome == PreparedReport::Outcome::Ready) {
        EXPECT_TRUE(fs::is_regular_file(prepared.pagePath)) << prepared.pagePath;
    } else {
        EXPECT_TRUE(prepared.pagePath.empty());
    }
}

const StopCase kStops[] = {
    {"DicomRunsThrough", false, -1,
     {OpenStep::Preparing, OpenStep::Reading, OpenStep::Converting},
     PreparedReport::Outcome::Ready, true},
    {"StopBeforeAnything", false, 0, {OpenStep::Preparing}, PreparedReport::Outcome::Stopped,
     false},
    {"StopBeforeReading", false, 1, {OpenStep::Preparing, OpenStep::Reading},
     PreparedReport::Outcome::Stopped, false},
    {"StopBeforeConverting", false, 2,
     {OpenStep::Preparing, OpenStep::Reading, OpenStep::Converting},
     PreparedReport::Outcome::Stopped, false},
    {"XmlIsOnlyCopied", true, -1, {OpenStep::Preparing}, PreparedReport::Outcome::Ready, false},
};

INSTANTIATE_TEST_SUITE_P(Steps, OpenPipelineTest, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StopCase>& param) {
                             return std::string(param.param.name);
                         });

// The stylesheet's copy beside the report is left alone while the stylesheet holds the same
// bytes (so the stylesheet compiled for the last open is used again) and follows every change,
// one of the same size included.
TEST_F(OpenPipelineFixture, StylesheetCopyChangesOnlyWithTheStylesheet) {
    std::string temp;
    std::string error;
    ASSERT_TRUE(tarvex::platform::privateTempFolder(temp, error)) << error;
    const fs::path copy = fs::path(temp) / "SRParser.xsl";
    const auto open = [] {
        return tarvex::app::prepareReport(kSample).outcome == PreparedReport::Outcome::Ready;
    };
    ASSERT_TRUE(open());
    EXPECT_EQ(tarvex::testing::slurp(copy), "<xsl:stylesheet/>");
    const fs::file_time_type earlier = fs::last_write_time(copy) - std::chrono::hours(1);
    fs::last_write_time(copy, earlier);
    ASSERT_TRUE(open());
    EXPECT_EQ(fs::last_write_time(copy), earlier);

    for (const char* changed : {"<xsl:stylesheeT/>", "<xsl:stylesheet version='1.0'/>"}) {
        put(m_dir.path() / "style.xsl", changed);
        ASSERT_TRUE(open());
        EXPECT_EQ(tarvex::testing::slurp(copy), changed);
    }
}

}  // namespace
