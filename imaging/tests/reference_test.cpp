// Every corpus image and every fixture against an independent decoder's pixels
// (make_references.py wrote them once): the stored values of each listed frame,
// exact for lossless data (a hash of the whole frame) and within the row's
// tolerance for lossy data or a colour conversion (a grid of samples); and the
// 8-bit display frame within two gray levels of DCMTK's dcm2pnm.
#include <algorithm>
#include <cstdlib>
#include <ostream>

#include <gtest/gtest.h>

#include "imaging/image.h"
#include "test_support.h"

namespace tarvex::imaging::testing {
namespace {

namespace fs = std::filesystem;

// dcm2pnm and we round window and LUT results in different places.
constexpr int64_t kDisplayTolerance = 2;

// One row of stored.tsv or display.tsv; the file path follows the same fixtures-or-corpus rule as
// openReference.
struct Reference {
    std::string file;
    uint32_t frame = 0;  // 1-based
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t samples = 0;
    int64_t tolerance = 0;
    std::string hash;  // stored rows only
    // The name of the independent decoder, printed when a stored frame differs.
    std::string oracle;
    std::vector<int64_t> grid;
};

void PrintTo(const Reference& r, std::ostream* os) {
    *os << r.file << " frame " << r.frame;
}

// Stored rows hold tolerance, hash, oracle and grid in columns 5 to 8; display rows hold only the
// grid in column 5 and always use kDisplayTolerance.
std::vector<Reference> loadReferences(const char* table, bool stored) {
    std::vector<Reference> references;
    for (const auto& fields : readTable(dataFolder() / table)) {
        Reference r;
        r.file = fields.at(0);
        r.frame = static_cast<uint32_t>(std::stoul(fields.at(1)));
        r.rows = static_cast<uint32_t>(std::stoul(fields.at(2)));
        r.columns = static_cast<uint32_t>(std::stoul(fields.at(3)));
        r.samples = static_cast<uint32_t>(std::stoul(fields.at(4)));
        if (stored) {
            r.tolerance = std::stoll(fields.at(5));
            r.hash = fields.at(6);
            r.oracle = fields.at(7);
            r.grid = splitNumbers(fields.at(8));
        } else {
            r.tolerance = kDisplayTolerance;
            r.grid = splitNumbers(fields.at(5));
        }
        references.push_back(std::move(r));
    }
    return references;
}

// The frame number keeps several frames of one file apart, for example "fixtures/a.dcm" frame 2
// becomes "fixtures_a_dcm_2".
std::string testName(const ::testing::TestParamInfo<Reference>& param) {
    std::string name = param.param.file + "_" + std::to_string(param.param.frame);
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
    return name;
}

// Opens the row's file: fixtures from the repository, the rest from the shared corpus.
std::unique_ptr<Image> openReference(const Reference& r, bool& skipped) {
    skipped = false;
    const bool fixture = r.file.rfind("fixtures/", 0) == 0;
    const fs::path path = fixture ? dataFolder() / r.file : corpusFolder() / r.file;
    // Without the corpus folder, corpus rows are reported as skipped and not as failures.
    if (!fixture && !fs::is_directory(corpusFolder())) {
        skipped = true;
        return nullptr;
    }
    // EXPECT is used here because ASSERT cannot be used in a function that returns a value;
    // callers assert on the null pointer instead.
    EXPECT_TRUE(fs::is_regular_file(path)) << path << " is missing";
    Image::Opened opened = Image::openFile(path.string());
    EXPECT_NE(opened.image, nullptr) << path << ": " << opened.error;
    return std::move(opened.image);
}

// Grid values off by more than the tolerance, with the first few named.
std::string gridDifferences(const std::vector<int64_t>& expected, const std::vector<int64_t>& got,
                            int64_t tolerance) {
    if (expected.size() != got.size()) {
        return "grid sizes differ: " + std::to_string(expected.size()) + " expected, " +
               std::to_string(got.size()) + " decoded";
    }
    // off counts every sample outside the tolerance, but only the first five are written into the
    // report.
    std::string report;
    std::size_t off = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (std::llabs(expected[i] - got[i]) > tolerance) {
            if (++off <= 5) {
                report += " [" + std::to_string(i) + "] expected " + std::to_string(expected[i]) +
                          " got " + std::to_string(got[i]) + ";";
            }
        }
    }
    // An empty string means every sample agrees, so callers compare with "" and gtest prints the
    // report on failure; for example, seven bad samples give "7 grid samples off:" followed by
    // five entries.
    return off == 0 ? "" : std::to_string(off) + " grid samples off:" + report;
}

class StoredReference : public ::testing::TestWithParam<Reference> {};

TEST_P(StoredReference, MatchesIndependentDecoder) {
    const Reference& r = GetParam();
    bool skipped = false;
    std::unique_ptr<Image> image = openReference(r, skipped);
    if (skipped) {
        GTEST_SKIP() << "no shared corpus at " << corpusFolder();
    }
    ASSERT_NE(image, nullptr);
    StoredFrame frame;
    std::string error;
    // Table frames are 1-based and decodeFrame takes a 0-based index.
    ASSERT_TRUE(image->decodeFrame(r.frame - 1, frame, error)) << error;
    ASSERT_EQ(frame.rows, r.rows);
    ASSERT_EQ(frame.columns, r.columns);
    ASSERT_EQ(frame.samples, r.samples);
    // std::size_t{r.rows} widens the first factor, so the product is computed in size_t and not in
    // 32 bits.
    ASSERT_EQ(frame.values.size(), std::size_t{r.rows} * r.columns * r.samples);
    const std::vector<int64_t> grid = gridOf(frame.values, r.rows, r.columns, r.samples, 12);
    EXPECT_EQ(gridDifferences(r.grid, grid, r.tolerance), "") << "oracle: " << r.oracle;
    // A zero tolerance marks lossless data, which must also match the hash of the whole frame and
    // not only the grid.
    if (r.tolerance == 0) {
        // Sixteen hex digits plus the terminating null.
        char hash[17];
        // Hashes the raw bytes of the values as int32_t elements, so the table's hash must have
        // been made over the same layout.
        std::snprintf(hash, sizeof hash, "%016llx",
                      static_cast<unsigned long long>(
                          fnv1a64(frame.values.data(), frame.values.size() * sizeof(int32_t))));
        EXPECT_EQ(hash, r.hash) << "the whole frame differs from " << r.oracle;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, StoredReference,
                         ::testing::ValuesIn(loadReferences("stored.tsv", true)), testName);

class DisplayReference : public ::testing::TestWithParam<Reference> {};

TEST_P(DisplayReference, MatchesDcm2pnm) {
    const Reference& r = GetParam();
    bool skipped = false;
    std::unique_ptr<Image> image = openReference(r, skipped);
    if (skipped) {
        GTEST_SKIP() << "no shared corpus at " << corpusFolder();
    }
    ASSERT_NE(image, nullptr);
    DisplayFrame frame;
    std::string error;
    ASSERT_TRUE(image->renderFrame(r.frame - 1, frame, error)) << error;
    ASSERT_EQ(frame.rows, r.rows);
    ASSERT_EQ(frame.columns, r.columns);
    ASSERT_EQ(frame.channels, r.samples);
    // Display frames are sampled on a 16 by 16 grid, while stored frames use 12 by 12.
    const std::vector<int64_t> grid = gridOf(frame.pixels, r.rows, r.columns, r.samples, 16);
    EXPECT_EQ(gridDifferences(r.grid, grid, r.tolerance), "");
}

INSTANTIATE_TEST_SUITE_P(Images, DisplayReference,
                         ::testing::ValuesIn(loadReferences("display.tsv", false)), testName);

// Each .dcm file directly in the corpus must appear in stored.tsv under its bare file name; listed
// fixtures never match, because they carry the "fixtures/" prefix.
TEST(References, CoverEveryCorpusImage) {
    if (!fs::is_directory(corpusFolder())) {
        GTEST_SKIP() << "no shared corpus at " << corpusFolder();
    }
    std::vector<std::string> listed;
    for (const Reference& r : loadReferences("stored.tsv", true)) {
        listed.push_back(r.file);
    }
    for (const auto& entry : fs::directory_iterator(corpusFolder())) {
        if (entry.path().extension() == ".dcm") {
            EXPECT_NE(std::find(listed.begin(), listed.end(), entry.path().filename().string()),
                      listed.end())
                << entry.path() << " has no reference: rerun make_references.py";
        }
    }
}

}  // namespace
}  // namespace tarvex::imaging::testing
