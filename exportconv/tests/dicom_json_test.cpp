// The DICOM JSON writer on small files pydicom wrote: one attribute per JSON form, the
// same binary values from a big-endian file, encapsulated pixel data, bulk data, and
// what a failing output does.
#include "exportconv/dicom_json.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base64.h"
#include "fixture_files.h"

namespace exportconv {
namespace {

using testing::attributeOf;
using testing::FixtureFile;

std::string jsonOf(const dcm::DataSetView& data, const JsonOptions& options = {}) {
    StringSink sink;
    std::string error;
    EXPECT_TRUE(writeDicomJson(data, sink, options, error)) << error;
    return sink.text;
}

struct AttributeCase {
    const char* file;
    const char* key;
    const char* json;
};

std::ostream& operator<<(std::ostream& os, const AttributeCase& c) {
    return os << c.file << " " << c.key;
}

const AttributeCase kAttributes[] = {
    // Texts: padding goes (leading too for CS), empty values among others are null.
    {"values_le.dcm", "00080005", R"({"vr":"CS","Value":["ISO_IR 100"]})"},
    {"values_le.dcm", "00080008", R"({"vr":"CS","Value":["ORIGINAL",null,"PRIMARY"]})"},
    {"values_le.dcm", "00080060", R"({"vr":"CS","Value":["SR"]})"},
    {"values_le.dcm", "00080090", R"({"vr":"PN"})"},
    {"values_le.dcm", "00081030", "{\"vr\":\"LO\",\"Value\":[\"Caf\xC3\xA9\",\" Bar\"]}"},
    {"values_le.dcm", "00091001",
     "{\"vr\":\"PN\",\"Value\":[{\"Alphabetic\":\"M\xC3\xBCller^Hans\",\"Ideographic\":"
     "\"Ideo^Gr\",\"Phonetic\":\"Pho^Ne\"}]}"},
    {"values_le.dcm", "00091002",
     R"({"vr":"PN","Value":[{"Alphabetic":"Doe^John"},{"Ideographic":"Only^Ideo"},null]})"},
    // Numbers from text keep the file's digits; what is no number stays a string.
    {"values_le.dcm", "00091003", R"({"vr":"DS","Value":[1.50,0.5,5,7,-2e-3,"abc",null]})"},
    {"values_le.dcm", "00091004", R"({"vr":"IS","Value":[7,-0,"1.0"]})"},
    {"values_le.dcm", "00091005", R"({"vr":"LT","Value":[" a\\b\r\n\"q\"\u0001"]})"},
    {"values_le.dcm", "00091011", R"({"vr":"UR","Value":["http://x/a\\b"]})"},
    {"values_le.dcm", "00091006", R"({"vr":"AT","Value":["00181063","00280008"]})"},
    {"values_le.dcm", "00091007", R"({"vr":"FL","Value":[234.1,"NaN","-Infinity"]})"},
    {"values_le.dcm", "00091008", R"({"vr":"FD","Value":[0.1,1e+300]})"},
    {"values_le.dcm", "00091009", R"({"vr":"SS","Value":[-2,300]})"},
    {"values_le.dcm", "0009100A", R"({"vr":"US","Value":[65535]})"},
    {"values_le.dcm", "0009100B", R"({"vr":"SL","Value":[-2147483648]})"},
    {"values_le.dcm", "0009100C", R"({"vr":"UL","Value":[4294967295]})"},
    {"values_le.dcm", "0009100D", R"({"vr":"OB","InlineBinary":"AAH+/w=="})"},
    {"values_le.dcm", "0009100E", R"({"vr":"OW","InlineBinary":"AgEEAw=="})"},
    {"values_le.dcm", "0009100F", R"({"vr":"OF","InlineBinary":"AACAPw=="})"},
    {"values_le.dcm", "00091010", R"({"vr":"UN","InlineBinary":"AQIDBA=="})"},
    {"values_le.dcm", "00091013", R"({"vr":"SQ"})"},
    // Items: an empty one, one with its own character set, one that inherits Latin-1.
    {"values_le.dcm", "00091014",
     "{\"vr\":\"SQ\",\"Value\":[{},{\"00080005\":{\"vr\":\"CS\",\"Value\":[\"ISO_IR 192\"]},"
     "\"00080104\":{\"vr\":\"LO\",\"Value\":[\"Gr\xC3\xB6\xC3\x9F"
     "e\"]}},{\"00080104\":"
     "{\"vr\":\"LO\",\"Value\":[\"Gr\xC3\xB6\xC3\x9F"
     "e\"]}}]}"},
    // The same numbers and bytes stored big endian: the JSON holds them little endian,
    // bytes without a byte order as they are.
    {"values_be.dcm", "00091006", R"({"vr":"AT","Value":["00181063"]})"},
    {"values_be.dcm", "00091007", R"({"vr":"FL","Value":[234.1]})"},
    {"values_be.dcm", "00091008", R"({"vr":"FD","Value":[0.1]})"},
    {"values_be.dcm", "00091009", R"({"vr":"SS","Value":[-2]})"},
    {"values_be.dcm", "0009100A", R"({"vr":"US","Value":[258]})"},
    {"values_be.dcm", "0009100D", R"({"vr":"OB","InlineBinary":"AAH+/w=="})"},
    {"values_be.dcm", "0009100E", R"({"vr":"OW","InlineBinary":"AgEEAw=="})"},
    {"values_be.dcm", "0009100F", R"({"vr":"OF","InlineBinary":"AACAPw=="})"},
    {"values_be.dcm", "00091010", R"({"vr":"UN","InlineBinary":"AQIDBA=="})"},
};

class AttributeTest : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(AttributeTest, IsWrittenInItsJsonForm) {
    const AttributeCase& c = GetParam();
    FixtureFile file(c.file);
    EXPECT_EQ(attributeOf(jsonOf(file.view()), c.key), c.json);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AttributeTest, ::testing::ValuesIn(kAttributes));

TEST(DicomJsonTest, OneCompactObjectWithoutGroupLengthsOrTheFileMetaGroup) {
    FixtureFile file("values_le.dcm");
    const std::string json = jsonOf(file.view());
    ASSERT_GE(json.size(), 3u);
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.substr(json.size() - 2), "}\n");
    EXPECT_EQ(json.find("\"00090000\""), std::string::npos);  // group length
    EXPECT_EQ(json.find("\"0002"), std::string::npos);        // file meta group
    // Keys in ascending tag order.
    EXPECT_LT(json.find("\"00080005\""), json.find("\"00080008\""));
    EXPECT_LT(json.find("\"0009100F\""), json.find("\"00091010\""));
}

// The encapsulated value a reader holds: the Basic Offset Table (offsets 0 and 12) and
// the two fragments, each as an item with its tag and length, no closing delimiter.
const std::string kEncapsulated = std::string(
    "\xFE\xFF\x00\xE0\x08\x00\x00\x00"
    "\x00\x00\x00\x00\x0C\x00\x00\x00"
    "\xFE\xFF\x00\xE0\x04\x00\x00\x00"
    "\xFF\xD8\xFF\xD9"
    "\xFE\xFF\x00\xE0\x02\x00\x00\x00"
    "\x01\x02",
    38);

std::string base64Of(const std::string& bytes) {
    Base64Encoder encoder;
    std::string text;
    encoder.add({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, text);
    encoder.finish(text);
    return text;
}

TEST(DicomJsonTest, EncapsulatedPixelDataIsItsItemsInline) {
    FixtureFile file("encapsulated.dcm");
    EXPECT_EQ(attributeOf(jsonOf(file.view()), "7FE00010"),
              "{\"vr\":\"OB\",\"InlineBinary\":\"" + base64Of(kEncapsulated) + "\"}");
}

// Keeps what it is given, as a file store would, and names each value by count.
class RecordingStore final : public BulkDataStore {
public:
    [[nodiscard]] bool store(uint32_t tag, const std::function<bool(ByteSink&)>& write,
                             std::string& uri, std::string& error) override {
        if (failWith) {
            error = "no room for bulk data";
            return false;
        }
        StringSink sink;
        if (!write(sink)) {
            return false;
        }
        tags.push_back(tag);
        values.push_back(sink.text);
        uri = "bulk/" + std::to_string(values.size()) + ".bin";
        return true;
    }
    bool failWith = false;
    std::vector<uint32_t> tags;
    std::vector<std::string> values;
};

TEST(DicomJsonTest, LongValuesAndEncapsulatedDataGoToTheStore) {
    RecordingStore store;
    JsonOptions options;
    options.bulkData = &store;
    {
        FixtureFile file("values_le.dcm");
        const std::string json = jsonOf(file.view(), options);
        // Only the 2,048-byte OB is over the threshold; short values stay inline.
        EXPECT_EQ(attributeOf(json, "00091012"), R"({"vr":"OB","BulkDataURI":"bulk/1.bin"})");
        EXPECT_EQ(attributeOf(json, "0009100D"), R"({"vr":"OB","InlineBinary":"AAH+/w=="})");
    }
    {
        FixtureFile file("encapsulated.dcm");
        EXPECT_EQ(attributeOf(jsonOf(file.view(), options), "7FE00010"),
                  R"({"vr":"OB","BulkDataURI":"bulk/2.bin"})");
    }
    ASSERT_EQ(store.values.size(), 2u);
    EXPECT_EQ(store.tags, (std::vector<uint32_t>{0x00091012, 0x7FE00010}));
    std::string pattern;
    for (int i = 0; i < 8; ++i) {
        for (int b = 0; b < 256; ++b) {
            pattern += static_cast<char>(b);
        }
    }
    EXPECT_EQ(store.values[0], pattern);
    EXPECT_EQ(store.values[1], kEncapsulated);

    // Under the threshold the long value is inline.
    options.bulkThreshold = 4096;
    FixtureFile file("values_le.dcm");
    EXPECT_EQ(attributeOf(jsonOf(file.view(), options), "00091012"),
              "{\"vr\":\"OB\",\"InlineBinary\":\"" + base64Of(pattern) + "\"}");
}

// Accepts limit bytes, then fails every write.
class FailingSink final : public ByteSink {
public:
    explicit FailingSink(std::size_t limit) : m_limit(limit) {}
    [[nodiscard]] bool write(std::string_view bytes) override {
        if (m_written + bytes.size() > m_limit) {
            return false;
        }
        m_written += bytes.size();
        return true;
    }

private:
    std::size_t m_limit;
    std::size_t m_written = 0;
};

TEST(DicomJsonTest, FailuresOfTheOutputOrTheStoreAreReported) {
    FixtureFile file("values_le.dcm");
    FailingSink full(10);
    std::string error;
    EXPECT_FALSE(writeDicomJson(file.view(), full, {}, error));
    EXPECT_EQ(error, "cannot write the JSON output");

    RecordingStore store;
    store.failWith = true;
    JsonOptions options;
    options.bulkData = &store;
    StringSink sink;
    error.clear();
    EXPECT_FALSE(writeDicomJson(file.view(), sink, options, error));
    EXPECT_EQ(error, "no room for bulk data");
}

// Records the largest piece it was handed.
class PieceSink final : public ByteSink {
public:
    [[nodiscard]] bool write(std::string_view bytes) override {
        largest = std::max(largest, bytes.size());
        total += bytes.size();
        return true;
    }
    std::size_t largest = 0;
    std::size_t total = 0;
};

// A file whose JSON is most of a megabyte (its pixel data inline) reaches the output in
// pieces of at most 64 KiB, never whole.
TEST(DicomJsonTest, LargeOutputIsStreamedInPieces) {
    const std::filesystem::path file =
        std::filesystem::path(TARVEX_SHARED_DIR) / "corpus" / "images" / "fo-dicom__multiframe.dcm";
    if (!std::filesystem::is_directory(std::filesystem::path(TARVEX_SHARED_DIR) / "corpus")) {
        GTEST_SKIP() << "no shared corpus at " << TARVEX_SHARED_DIR;
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    testing::registerNoDictionary();
    DCMHandle list{DCM_KIND_NONE, nullptr};
    ASSERT_EQ(DCM_ReadFile(file.c_str(), &list), 0);
    PieceSink sink;
    std::string error;
    EXPECT_TRUE(writeDicomJson(*dcm::DataSetView::FromHandle(&list), sink, {}, error)) << error;
    (void)DCM_DestroyElemList(&list);
    EXPECT_GT(sink.total, 500000u);
    EXPECT_LE(sink.largest, 64u * 1024u);
}

}  // namespace
}  // namespace exportconv
