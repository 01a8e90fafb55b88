#include "instances/instance_index.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "instances/dicomdir.h"
#include "instances/folder_scan.h"
#include "instances/folder_walk.h"
#include "test_data.h"
#include "testsupport/scratch_dir.h"

namespace tarvex::instances {
namespace {

namespace fs = std::filesystem;
using tarvex::testing::put;
using tarvex::testing::ScratchDir;

std::string dicomdirUid(int n) {
    return "2.25.20000000000000000000000000000000" + std::to_string(n);
}

// scratch/
//   cd/DICOMDIR               the fixture's records
//   cd/IMAGES/CT              tiny CT (the record's UID)
//   cd/IMAGES/LOWER           tiny implicit image (its record says images/lower)
//   cd/IMAGES/OTHER           tiny enhanced image (its record names another UID)
//   cd/IMAGES/LINK -> ../../elsewhere/ct.dcm   (out of the DICOMDIR's folder)
//   cd/REPORTS/SR/report.dcm  the report (any file); tiny CT copy beside it
//   OUTSIDE, elsewhere/ct.dcm  files outside cd
//   extra/enhanced.dcm        an extra folder of the settings
class IndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        forgetScannedFolders();
        base = fs::path(canonicalPath(scratch.str()));
        fs::create_directories(base / "cd" / "IMAGES");
        fs::create_directories(base / "cd" / "REPORTS" / "SR");
        fs::create_directories(base / "elsewhere");
        fs::create_directories(base / "extra");
        fs::copy_file(testing::fixture("DICOMDIR"), base / "cd" / "DICOMDIR");
        fs::copy_file(testing::fixture("tiny_ct.dcm"), base / "cd" / "IMAGES" / "CT");
        fs::copy_file(testing::fixture("tiny_implicit.dcm"), base / "cd" / "IMAGES" / "LOWER");
        fs::copy_file(testing::fixture("tiny_enhanced.dcm"), base / "cd" / "IMAGES" / "OTHER");
        fs::copy_file(testing::fixture("tiny_ct.dcm"), base / "elsewhere" / "ct.dcm");
        fs::create_symlink("../../elsewhere/ct.dcm", base / "cd" / "IMAGES" / "LINK");
        put(base / "OUTSIDE", "outside the DICOMDIR's folder");
        put(base / "cd" / "REPORTS" / "SR" / "report.dcm", "the report");
        fs::copy_file(testing::fixture("tiny_enhanced.dcm"), base / "extra" / "enhanced.dcm");
        report = (base / "cd" / "REPORTS" / "SR" / "report.dcm").string();
    }

    ScratchDir scratch;
    fs::path base;
    std::string report;
};

TEST_F(IndexTest, DicomdirRecordsAreTakenOrRefused) {
    const DicomdirRead read = readDicomdir((base / "cd" / "DICOMDIR").string());
    ASSERT_TRUE(read.error.empty()) << read.error;
    // "../OUTSIDE", "A/B", "." and the link out of the folder.
    EXPECT_EQ(read.refused, 4u);
    ASSERT_EQ(read.refusedFileIds.size(), 4u);
    EXPECT_NE(std::find(read.refusedFileIds.begin(), read.refusedFileIds.end(), "..\\OUTSIDE"),
              read.refusedFileIds.end());
    std::map<std::string, DicomdirEntry> byUid;
    for (const DicomdirEntry& e : read.entries) {
        byUid[e.sopInstanceUid] = e;
    }
    ASSERT_EQ(byUid.size(), 4u);
    EXPECT_EQ(byUid[testing::kCtUid].path, (base / "cd" / "IMAGES" / "CT").string());
    EXPECT_TRUE(byUid[testing::kCtUid].exists);
    EXPECT_EQ(byUid[testing::kCtUid].sopClassUid, "1.2.840.10008.5.1.4.1.1.2");
    EXPECT_EQ(byUid[testing::kImplicitUid].path, (base / "cd" / "IMAGES" / "LOWER").string());
    EXPECT_FALSE(byUid[dicomdirUid(2)].exists);
    EXPECT_TRUE(byUid[dicomdirUid(8)].exists);
}

TEST_F(IndexTest, ReportFolderFirstThenDicomdirThenSettingsFolders) {
    fs::copy_file(testing::fixture("tiny_ct.dcm"), base / "cd" / "REPORTS" / "SR" / "beside.dcm");
    InstanceIndex::Sources sources;
    sources.reportPath = report;
    sources.folders = {(base / "extra").string(), (base / "no-such-folder").string()};
    const auto index = InstanceIndex::build(sources);

    // Beside the report wins over the DICOMDIR's copy.
    const auto ct = index->find(testing::kCtUid);
    ASSERT_TRUE(ct);
    EXPECT_EQ(ct->path, (base / "cd" / "REPORTS" / "SR" / "beside.dcm").string());
    ASSERT_TRUE(ct->header);
    EXPECT_EQ(ct->header->rows, 8u);

    // Found through the DICOMDIR, header read on demand, names matched without case.
    const auto implicit = index->find(testing::kImplicitUid);
    ASSERT_TRUE(implicit);
    ASSERT_TRUE(implicit->header) << implicit->error;
    EXPECT_EQ(implicit->header->sopInstanceUid, testing::kImplicitUid);

    // The settings folder.
    const auto enhanced = index->find(testing::kEnhancedUid);
    ASSERT_TRUE(enhanced);
    EXPECT_EQ(enhanced->path, (base / "extra" / "enhanced.dcm").string());

    // Listed but missing, listed but holding another instance: errors that say so.
    const auto missing = index->find(dicomdirUid(2));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->header);
    EXPECT_NE(missing->error.find("missing"), std::string::npos) << missing->error;
    const auto other = index->find(dicomdirUid(8));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->header);
    EXPECT_NE(other->error.find(testing::kEnhancedUid), std::string::npos) << other->error;

    // Refused records are not found at all, nor is an unknown UID.
    for (int refused : {3, 4, 6, 7}) {
        EXPECT_FALSE(index->find(dicomdirUid(refused))) << refused;
    }
    EXPECT_FALSE(index->find("1.2.3.4"));

    const std::vector<std::string> expected = {
        (base / "cd" / "REPORTS" / "SR").string(),
        (base / "cd" / "DICOMDIR").string() + " (4 records refused: their paths leave its folder)",
        (base / "extra").string(),
        (base / "no-such-folder").string() + " (not found)",
    };
    EXPECT_EQ(index->searched(), expected);
    EXPECT_EQ(index->searchedText().find((base / "cd" / "REPORTS" / "SR").string() + ", "), 0u);
}

// The report is not one of its own instances: its file is not read again (a large report
// takes as long as the rest of the search), and the scan it skipped does not make another
// report of the same folder miss it.
TEST_F(IndexTest, TheReportItselfIsLeftOutOfItsOwnIndexOnly) {
    const fs::path own = base / "cd" / "REPORTS" / "SR" / "own.dcm";
    fs::copy_file(testing::fixture("tiny_enhanced.dcm"), own);
    InstanceIndex::Sources sources;
    sources.reportPath = own.string();
    EXPECT_FALSE(InstanceIndex::build(sources)->find(testing::kEnhancedUid));

    sources.reportPath = report;
    const auto beside = InstanceIndex::build(sources)->find(testing::kEnhancedUid);
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->path, own.string());
}

TEST_F(IndexTest, SymlinkOutOfTheReportFolderIsNotFollowed) {
    fs::create_symlink(base / "elsewhere" / "ct.dcm", base / "cd" / "REPORTS" / "SR" / "ct.dcm");
    fs::remove(base / "cd" / "DICOMDIR");
    InstanceIndex::Sources sources;
    sources.reportPath = report;
    const auto index = InstanceIndex::build(sources);
    EXPECT_FALSE(index->find(testing::kCtUid));
    EXPECT_EQ(index->size(), 0u);
}

TEST_F(IndexTest, SettingsFolderInsideTheReportFolderIsSearchedOnce) {
    fs::copy_file(testing::fixture("tiny_enhanced.dcm"),
                  base / "cd" / "REPORTS" / "SR" / "enhanced.dcm");
    InstanceIndex::Sources sources;
    sources.reportPath = report;
    sources.folders = {(base / "cd" / "REPORTS" / "SR").string(), (base / "extra").string()};
    const auto index = InstanceIndex::build(sources);
    EXPECT_EQ(index->find(testing::kEnhancedUid)->path,
              (base / "cd" / "REPORTS" / "SR" / "enhanced.dcm").string());
    EXPECT_EQ(index->searched().size(), 3u);  // report folder, DICOMDIR, extra
}

TEST_F(IndexTest, TimeLimitAndStopEndTheSearchAndTheNoteSaysSo) {
    InstanceIndex::Sources sources;
    sources.reportPath = report;
    IndexLimits none;
    none.maxTime = std::chrono::milliseconds(0);
    const auto late = InstanceIndex::build(sources, none);
    EXPECT_NE(late->searched().front().find("stopped after 0 s"), std::string::npos)
        << late->searched().front();

    const std::atomic<bool> stop{true};
    const auto stopped = InstanceIndex::build(sources, {}, &stop);
    EXPECT_TRUE(stopped->stopped());
}

}  // namespace
}  // namespace tarvex::instances
