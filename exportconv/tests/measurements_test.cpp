// The measurement rows of a small report pydicom wrote: what each NUM item takes from
// itself, its children, its group and the items it refers to; and the CSV those rows make.
#include "exportconv/measurements.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_files.h"

namespace exportconv {
namespace {

using testing::FixtureFile;

// Gathers the rows in the order forEachMeasurement hands them to the callback.
std::vector<Measurement> measurementsOf(const dcm::DataSetView& data) {
    std::vector<Measurement> found;
    forEachMeasurement(data, [&found](const Measurement& m) { found.push_back(m); });
    return found;
}

// Prefix of every expected concept path: the three containers above the NUM items, each followed
// by " > ".
const char* const kGroupPath =
    "Imaging Measurement Report > Imaging Measurements > Measurement Group > ";

TEST(MeasurementsTest, EveryNumItemInDocumentOrder) {
    FixtureFile file("measurements.dcm");
    const std::vector<Measurement> rows = measurementsOf(file.view());
    ASSERT_EQ(rows.size(), 3u);

    // Its own value, unit, derivation, time and the image under its SCOORD; the group's
    // tracking identifiers, finding and finding site.
    const Measurement& diameter = rows[0];
    EXPECT_EQ(diameter.position, "1.1.1.5");
    EXPECT_EQ(diameter.conceptPath, std::string(kGroupPath) + "Diameter");
    EXPECT_EQ(diameter.conceptMeaning, "Diameter");
    EXPECT_EQ(diameter.conceptScheme, "SCT");
    EXPECT_EQ(diameter.conceptCode, "81827009");
    EXPECT_EQ(diameter.value, "-2.5");
    EXPECT_EQ(diameter.unitMeaning, "millimeter");
    EXPECT_EQ(diameter.unitCode, "mm");
    EXPECT_EQ(diameter.unitScheme, "UCUM");
    EXPECT_EQ(diameter.qualifier, "");
    EXPECT_EQ(diameter.trackingIdentifier, "Lesion, \"A\"");
    EXPECT_EQ(diameter.trackingUid, "1.2.3.9");
    EXPECT_EQ(diameter.finding, "Nodule");
    EXPECT_EQ(diameter.findingSite, "Lung");
    EXPECT_EQ(diameter.derivation, "Maximum");
    EXPECT_EQ(diameter.method, "");
    EXPECT_EQ(diameter.referencedSopInstanceUid, "1.2.3.100");
    // The two frame numbers stay joined by the backslash separator.
    EXPECT_EQ(diameter.referencedFrame, "2\\3");
    EXPECT_EQ(diameter.observationDateTime, "20240101120000");

    // No value: the qualifier says why. Its own method; the group's image.
    const Measurement& failed = rows[1];
    EXPECT_EQ(failed.position, "1.1.1.6");
    // Expected in UTF-8 although stored in Latin-1, so the reader's character set applies to
    // concept names.
    EXPECT_EQ(failed.conceptMeaning,
              "=Gr\xC3\xB6\xC3\x9F"
              "e");  // Latin-1 in the file
    EXPECT_EQ(failed.value, "");
    EXPECT_EQ(failed.unitCode, "");
    EXPECT_EQ(failed.qualifier, "Measurement failure");
    EXPECT_EQ(failed.method, "Manual");
    EXPECT_EQ(failed.derivation, "");
    EXPECT_EQ(failed.finding, "Nodule");
    EXPECT_EQ(failed.referencedSopInstanceUid, "1.2.3.200");
    EXPECT_EQ(failed.referencedFrame, "");
    EXPECT_EQ(failed.observationDateTime, "");

    // INFERRED FROM by reference: the image library entry at 1.2.1.
    const Measurement& volume = rows[2];
    EXPECT_EQ(volume.position, "1.1.1.8");
    EXPECT_EQ(volume.value, "12");
    EXPECT_EQ(volume.unitMeaning, "cubic millimeter");
    EXPECT_EQ(volume.referencedSopInstanceUid, "1.2.3.300");
    EXPECT_EQ(volume.referencedFrame, "1");
    EXPECT_EQ(volume.trackingUid, "1.2.3.9");
}

// Without content there are no rows, and appendMeasurementRows writes nothing, not even a header;
// the header comes only from appendMeasurementHeader.
TEST(MeasurementsTest, DataSetWithoutContentGivesNoRows) {
    FixtureFile file("values_le.dcm");
    EXPECT_TRUE(measurementsOf(file.view()).empty());
    std::string table;
    appendMeasurementRows(table, "values_le.dcm", file.view());
    EXPECT_EQ(table, "");
}

TEST(MeasurementsTest, RowsAreCsvWithNumbersKeptAndFormulasGuarded) {
    FixtureFile file("measurements.dcm");
    std::string table;
    appendMeasurementHeader(table);
    // The comma in this file name forces it into quotes in the file column.
    appendMeasurementRows(table, "in/m,1.dcm", file.view());
    const std::string header =
        "file,sop_instance_uid,position,concept_path,concept_meaning,concept_scheme,"
        "concept_code,value,unit_meaning,unit_code,unit_scheme,qualifier,tracking_identifier,"
        "tracking_uid,finding,finding_site,derivation,method,referenced_sop_instance_uid,"
        "referenced_frame,observation_datetime\r\n";
    ASSERT_EQ(table.substr(0, header.size()), header);
    // SOP Instance UID of the report itself, repeated in every row.
    const std::string common = "\"in/m,1.dcm\",1.2.826.0.1.3680043.8.498.10,";
    // The tracking identifier Lesion, "A" holds a comma and quotes, so it is quoted with each
    // inner quote doubled.
    const std::string tracking = "\"Lesion, \"\"A\"\"\",1.2.3.9,Nodule,Lung,";
    // The second row shows the guard: the meaning =Große becomes '=Große, while -2.5 in the first
    // row stays a bare number, and the concept path, which only ends in that text, is not changed.
    // Its four empty value and unit fields sit between the code 1234 and the qualifier, and each
    // row ends in CRLF.
    const std::string rows =
        common + "1.1.1.5," + kGroupPath + "Diameter,Diameter,SCT,81827009,-2.5,millimeter,mm," +
        "UCUM,," + tracking + "Maximum,,1.2.3.100,2\\3,20240101120000\r\n" + common + "1.1.1.6," +
        kGroupPath +
        "=Gr\xC3\xB6\xC3\x9F"
        "e,'=Gr\xC3\xB6\xC3\x9F"
        "e,99TEST,1234,,,,," +
        "Measurement failure," + tracking + ",Manual,1.2.3.200,,\r\n" + common + "1.1.1.8," +
        kGroupPath + "Volume,Volume,SCT,118565006,12,cubic millimeter,mm3,UCUM,," + tracking +
        ",,1.2.3.300,1,\r\n";
    // Compares everything after the header, so any extra or reordered row fails.
    EXPECT_EQ(table.substr(header.size()), rows);
}

}  // namespace
}  // namespace exportconv
