// tarvex-convert --json, --bulk-data and --measurements run as a user would: where the
// outputs go, that their bytes do not depend on -j, bulk-data files and their URIs, and the
// exit statuses.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert_runner.h"

namespace {

using namespace tarvex::testing::cli;

const fs::path kFixtures = fs::path(TARVEX_SOURCE_DIR) / "exportconv" / "tests" / "data";

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

class DataExportTest : public ConvertTest {
protected:
    void SetUp() override {
        ConvertTest::SetUp();
        fs::create_directories(m_dir / "in");
        for (const char* name : {"values_le.dcm", "encapsulated.dcm", "measurements.dcm"}) {
            fs::copy_file(kFixtures / name, m_dir / "in" / name);
        }
    }
};

TEST_F(DataExportTest, JsonForEveryFileWithTheSameBytesForAnyNumberOfJobs) {
    for (const char* jobs : {"1", "2"}) {
        RunResult run =
            convert({"--json", "-j", jobs, "-o", path(std::string("out") + jobs), path("in")});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    for (const char* name :
         {"values_le.dcm.json", "encapsulated.dcm.json", "measurements.dcm.json"}) {
        const std::string json = slurp(m_dir / "out1" / name);
        EXPECT_EQ(json.rfind("{\"", 0), 0u) << name;
        EXPECT_EQ(json.substr(json.size() - 2), "}\n") << name;
        EXPECT_EQ(json, slurp(m_dir / "out2" / name)) << name;
    }
    // --json alone writes no report; without -o the JSON lies beside its input.
    EXPECT_FALSE(fs::exists(m_dir / "out1" / "values_le.dcm.html"));
    RunResult beside = convert({"--json", path("in/values_le.dcm")});
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(slurp(m_dir / "in" / "values_le.dcm.json"),
              slurp(m_dir / "out1" / "values_le.dcm.json"));
}

TEST_F(DataExportTest, BulkDataFilesAreCountedAndReferredToRelatively) {
    // What an earlier run left: a value this run does not have, and a file of the user's.
    put(m_dir / "bulk" / "values_le.dcm.bulk" / "0007.bin", "stale");
    put(m_dir / "bulk" / "values_le.dcm.bulk" / "notes.txt", "mine");
    RunResult run = convert({"--json", "--bulk-data", path("bulk"), "-o", path("out"), path("in")});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string encapsulated = slurp(m_dir / "out" / "encapsulated.dcm.json");
    EXPECT_NE(
        encapsulated.find(
            R"("7FE00010":{"vr":"OB","BulkDataURI":"../bulk/encapsulated.dcm.bulk/0001.bin"})"),
        std::string::npos)
        << encapsulated;
    EXPECT_EQ(fs::file_size(m_dir / "bulk" / "encapsulated.dcm.bulk" / "0001.bin"), 38u);
    const std::string values = slurp(m_dir / "out" / "values_le.dcm.json");
    EXPECT_NE(values.find(R"("BulkDataURI":"../bulk/values_le.dcm.bulk/0001.bin")"),
              std::string::npos);
    EXPECT_EQ(count(values, "BulkDataURI"), 1u);  // the short values stay inline
    EXPECT_EQ(fs::file_size(m_dir / "bulk" / "values_le.dcm.bulk" / "0001.bin"), 2048u);
    EXPECT_FALSE(fs::exists(m_dir / "bulk" / "values_le.dcm.bulk" / "0007.bin"));
    EXPECT_TRUE(fs::exists(m_dir / "bulk" / "values_le.dcm.bulk" / "notes.txt"));
    // A file without long values gets no bulk folder.
    EXPECT_FALSE(fs::exists(m_dir / "bulk" / "measurements.dcm.bulk"));

    // Beside the inputs with the bulk data among them: a second run skips what the first
    // wrote (the JSON files and the .bulk folders) and writes the same.
    EXPECT_EQ(convert({"--json", "--bulk-data", path("in"), path("in")}).status, 0);
    const std::string first = slurp(m_dir / "in" / "encapsulated.dcm.json");
    RunResult again = convert({"--json", "--bulk-data", path("in"), path("in")});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(slurp(m_dir / "in" / "encapsulated.dcm.json"), first);
    EXPECT_NE(first.find(R"("BulkDataURI":"encapsulated.dcm.bulk/0001.bin")"), std::string::npos);
}

TEST_F(DataExportTest, BulkDataNeedsJsonAndItsOwnPlacePerInput) {
    RunResult alone = convert({"--bulk-data", path("bulk"), path("in")});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--bulk-data goes with --json"), std::string::npos) << alone.err;

    fs::create_directories(m_dir / "two");
    fs::copy_file(kFixtures / "encapsulated.dcm", m_dir / "two" / "encapsulated.dcm");
    RunResult twice = convert({"--json", "--bulk-data", path("bulk"), path("in/encapsulated.dcm"),
                               path("two/encapsulated.dcm")});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find(path("two/encapsulated.dcm") + ": bulk data " +
                             path("bulk/encapsulated.dcm.bulk") + " is already written for " +
                             path("in/encapsulated.dcm")),
              std::string::npos)
        << twice.err;
}

TEST_F(DataExportTest, OneTableForAFolderWhateverTheJobsAndFailures) {
    put(m_dir / "in" / "broken.dcm", "this is not a DICOM file\n");
    std::string table;
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const std::string out = path(std::string("tables/m") + jobs + ".csv");
        RunResult run = convert({"--measurements", out, "-j", jobs, path("in")});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(
            run.err.rfind(path("in/broken.dcm") + ": Read Dicom SR File error - No DICOM file", 0),
            0u)
            << run.err;
        EXPECT_NE(run.err.find("tarvex-convert: 1 of 4 files failed\n"), std::string::npos);
        const std::string written = slurp(out);
        if (table.empty()) {
            table = written;
        }
        EXPECT_EQ(written, table);
    }
    // The header and the three NUM items of the one report; the other files add nothing.
    EXPECT_EQ(table.rfind("file,sop_instance_uid,position,", 0), 0u);
    EXPECT_EQ(count(table, "\r\n"), 4u);
    EXPECT_EQ(count(table, path("in/measurements.dcm") + ",1.2.826.0.1.3680043.8.498.10,1.1.1."),
              3u);
    EXPECT_NE(table.find(",-2.5,millimeter,mm,UCUM,"), std::string::npos);
    // --measurements alone writes nothing beside the inputs.
    EXPECT_FALSE(fs::exists(m_dir / "in" / "measurements.dcm.html"));
    // Every process (the workers too) removed its private temporary folder.
    EXPECT_TRUE(fs::is_empty(m_dir / "run"));
}

TEST_F(DataExportTest, EveryOutputAtOnceFromOneRun) {
    RunResult run = convert({"--xml", "--json", "--measurements", path("out/m.csv"), "-o",
                             path("out"), path("in/measurements.dcm")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(m_dir / "out" / "measurements.dcm.xml"));
    EXPECT_TRUE(fs::is_regular_file(m_dir / "out" / "measurements.dcm.json"));
    EXPECT_EQ(count(slurp(m_dir / "out" / "m.csv"), "\r\n"), 4u);
}

TEST_F(DataExportTest, TableThatCannotBeWrittenIsABadSetting) {
    fs::create_directories(m_dir / "table.csv");
    RunResult folder = convert({"--measurements", path("table.csv"), path("in")});
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.err.find("cannot write the measurement table " + path("table.csv")),
              std::string::npos)
        << folder.err;
    put(m_dir / "file", "");
    RunResult below = convert({"--measurements", path("file/m.csv"), path("in")});
    EXPECT_EQ(below.status, 2);
    EXPECT_NE(below.err.find("cannot use the folder of the measurement table"), std::string::npos)
        << below.err;
}

}  // namespace
