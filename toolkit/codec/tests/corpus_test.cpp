// Every file of the shared corpus is read through DCM_ReadFile and compared with DCMTK's reading
// of it (data/corpus_expected.tsv, written by make_corpus_expectations.py from dcmdump): the
// same elements at the same nesting, in tag order, with the same lengths and value bytes.
//
// Files DCMTK rejects each have a deliberate answer in kDecisions.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/core/elem_list.h"
#include "dcm/dcm_api.h"
#include "testing/list_dump.h"
#include "testing/test_dictionary.h"

namespace {

namespace fs = std::filesystem;

// Reads each file listed in the expectations table through DCM_ReadFile and checks the result
// against the table or against the file's entry in kDecisions. LoadRows turns the tab-separated
// table into Row values, and each Row drives one instance of CorpusTest. DecisionFor finds the
// file's Decision, and its Check chooses which status to expect and how far to compare. CorpusFile
// owns the list that was read and destroys it at the end of scope. Two more tests check that every
// file in the sr and other folders has a row, and that one report keeps its text value.
enum class Check {
    SameAsDcmtk,         // our dump equals DCMTK's
    DcmtkDropsRepeats,   // equal element count once repeated tags are dropped as DCMTK does
    Rejected,            // 1105 expected
    ReadWhereDcmtkFails, // 0 expected; what must hold is checked by the case's own test below
    EndsEarly            // 1118 expected, with the detail given
};

struct Decision {
    const char* file;
    Check check;
    const char* why;
    // Compared character for character with the read error text, so any change to the reader's
    // message wording breaks that file's case.
    const char* detail = "";  // what DCM_GetLastReadError says (EndsEarly)
};

// The answer for every file that DCMTK does not read as it stands, and for every file whose
// result deliberately differs from DCMTK's.
const Decision kDecisions[] = {
    {"sr/dcm4che__Tag-0040-A170-VR-CS.dcm", Check::ReadWhereDcmtkFails,
     "trial-era SR: (0040,A170) holds the text NAMED TYPE where today's dictionary says SQ; an "
     "implicit-VR value that the dictionary calls a sequence but that holds no item is kept as an "
     "opaque UN value"},
    {"other/dcm4che__3gb-bulk-data-truncated.dcm", Check::EndsEarly,
     "Pixel Data declares 3 GiB in a 100000-byte file: checked before anything is allocated; the "
     "elements before it are kept",
     "value of (7FE0,0010) at byte 1908 runs past the end of the file (3221225472 bytes "
     "declared, 98080 left)"},
    {"other/dcm4che__no_preamble_dicm_in_data.dcm", Check::SameAsDcmtk,
     "no preamble, and the bytes DICM sit at offset 128 inside the data; what follows them is "
     "not file meta information, so the file is read from byte 0 (DCMTK needs -f -te)"},
    {"other/fo-dicom__GH179B.dcm", Check::EndsEarly,
     "a private element declares 20300 bytes where fewer remain",
     "value of (2031,0028) at byte 1456 runs past the end of the file (20300 bytes declared, "
     "1384 left)"},
    {"other/fo-dicom__GH626.dcm", Check::EndsEarly,
     "a malformed private sequence leads to an element longer than the file",
     "value of (0000,0000) at byte 1080 runs past the end of the file (337256453 bytes declared, "
     "131084 left)"},
    {"other/pydicom-data__emri_small_jpeg_2k_lossless_too_short.dcm", Check::EndsEarly,
     "encapsulated pixel data end before their sequence delimitation: the fragments read are kept",
     "the file ends at byte 40316 inside the fragments of (7FE0,0010), before their sequence "
     "delimitation"},
    {"other/ruby-dicom__duplicates.dcm", Check::DcmtkDropsRepeats,
     "tags repeat within a data set: every element is kept (DCMTK ignores the repeats)"},
};

// elements and hash come from the reference dump; the default path compares both, while
// DcmtkDropsRepeats compares only elements.
struct Row {
    std::string file;   // relative to the corpus folder
    std::string dcmtk;  // "read", "read(options)" or "rejected"
    std::size_t elements = 0;
    std::string hash;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.file;
}

// Each line yields four tab-separated fields; blank lines and lines starting with # are skipped,
// and a count of "-" becomes 0. If the table cannot be opened, the result is empty and the suite
// gets no instances.
std::vector<Row> LoadRows() {
    std::vector<Row> rows;
    std::ifstream in(fs::path(TARVEX_SOURCE_DIR) / "toolkit/codec/tests/data/corpus_expected.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        Row r;
        std::string count;
        std::getline(fields, r.file, '\t');
        std::getline(fields, r.dcmtk, '\t');
        std::getline(fields, count, '\t');
        std::getline(fields, r.hash, '\t');
        r.elements = count == "-" ? 0 : std::stoul(count);
        rows.push_back(r);
    }
    return rows;
}

// Matching is an exact compare of the path relative to the corpus folder. Null means the file has
// no decision and is checked as SameAsDcmtk.
const Decision* DecisionFor(const std::string& file) {
    for (const Decision& d : kDecisions) {
        if (file == d.file) {
            return &d;
        }
    }
    return nullptr;
}

// Reads a corpus file; the list handle is filled on success.
class CorpusFile {
public:
    // The read happens in the constructor, so status() is final as soon as the object exists.
    explicit CorpusFile(const std::string& path) { status_ = DCM_ReadFile(path.c_str(), &list_); }
    // Only a filled handle is destroyed, so a failed read leaves nothing to free.
    ~CorpusFile() {
        if (list_.object != nullptr) {
            (void)DCM_DestroyElemList(&list_);
        }
    }
    // Copying is deleted because two copies would destroy the same list.
    CorpusFile(const CorpusFile&) = delete;
    CorpusFile& operator=(const CorpusFile&) = delete;

    [[nodiscard]] DCMStatus status() const { return status_; }
    // The handle's object is dereferenced unchecked: call this only after status() returned 0.
    [[nodiscard]] dcm::DCMElemList& list() { return *static_cast<dcm::DCMElemList*>(list_.object); }

private:
    DCMHandle list_{DCM_KIND_NONE, nullptr};
    DCMStatus status_ = 0;
};

// The file is named from the corpus file's name alone, for example other/x.dcm becomes
// corpus-dumps/x.dcm.txt in the working directory. The returned path goes into the failure
// message.
std::string DumpToFile(const std::string& file, const std::vector<std::string>& lines) {
    const fs::path out =
        fs::current_path() / "corpus-dumps" / (fs::path(file).filename().string() + ".txt");
    fs::create_directories(out.parent_path());
    std::ofstream os(out);
    for (const auto& l : lines) {
        os << l << '\n';
    }
    return out.string();
}

class CorpusTest : public ::testing::TestWithParam<Row> {
protected:
    // Skips when the corpus folder is missing. The bundled dictionary is registered before every
    // file so that VR lookups during the read use it.
    void SetUp() override {
        corpus_ = codec_testing::CorpusDir();
        if (corpus_.empty()) {
            GTEST_SKIP() << "shared corpus not found beside the repository (" << TARVEX_SHARED_DIR
                         << "/corpus)";
        }
        std::string reason;
        ASSERT_TRUE(codec_testing::RegisterBundledDictionary(&reason)) << reason;
    }
    std::string corpus_;
};

// The checks run in order and each one returns early. A file the reference rejects must have a
// decision. Rejected and EndsEarly check only the status (EndsEarly also checks the error text).
// ReadWhereDcmtkFails needs only status 0. DcmtkDropsRepeats compares the count. Every other file
// compares both count and hash.
TEST_P(CorpusTest, ReadsAsDcmtkDoesOrAsDecided) {
    const Row& row = GetParam();
    const Decision* decision = DecisionFor(row.file);
    if (row.dcmtk == "rejected") {
        ASSERT_NE(decision, nullptr)
            << "DCMTK rejects " << row.file << " and no decision says how Tarvex answers it";
    }
    const Check check = decision != nullptr ? decision->check : Check::SameAsDcmtk;
    CorpusFile f(corpus_ + "/" + row.file);
    if (check == Check::Rejected) {
        // decision is non-null here, because check becomes Rejected only through a decision.
        EXPECT_EQ(f.status(), 1105) << decision->why;
        return;
    }
    if (check == Check::EndsEarly) {
        EXPECT_EQ(f.status(), 1118) << decision->why;
        DCMReadError error{};
        // The last read error is fetched straight after the read, so it describes this file.
        ASSERT_EQ(DCM_GetLastReadError(&error), 0);
        EXPECT_STREQ(error.text, decision->detail);
        return;
    }
    ASSERT_EQ(f.status(), 0) << (decision != nullptr ? decision->why : "DCMTK reads this file");
    if (check == Check::ReadWhereDcmtkFails) {
        return;
    }
    const std::vector<std::string> ours =
        codec_testing::DumpList(f.list(), check == Check::DcmtkDropsRepeats);
    if (check == Check::DcmtkDropsRepeats) {
        EXPECT_EQ(ours.size(), row.elements) << decision->why;
        return;
    }
    const std::string hash = codec_testing::DumpHash(ours);
    // On a mismatch the full dump is written to disk, and the message gives the command that
    // reproduces the reference dump.
    if (ours.size() != row.elements || hash != row.hash) {
        ADD_FAILURE() << row.file << ": " << ours.size() << " lines (DCMTK " << row.elements
                      << "), hash " << hash << " (DCMTK " << row.hash
                      << "). Our dump: " << DumpToFile(row.file, ours)
                      << "; DCMTK's: make_corpus_expectations.py --dump <corpus>/" << row.file;
    }
}

// Every non-alphanumeric character becomes '_' so the path forms a valid test name, for example
// "sr/a-b.dcm" becomes "sr_a_b_dcm".
INSTANTIATE_TEST_SUITE_P(Files, CorpusTest, ::testing::ValuesIn(LoadRows()), [](const auto& p) {
    std::string name = p.param.file;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
});

// Each file on disk must have a row, and the counts must be equal. A row whose file is absent, or
// that lies outside sr and other, therefore also fails.
TEST(Corpus, EveryFileHasAnExpectation) {
    const std::string corpus = codec_testing::CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "shared corpus not found";
    }
    std::set<std::string> expected;
    for (const Row& r : LoadRows()) {
        expected.insert(r.file);
    }
    std::size_t files = 0;
    for (const char* sub : {"sr", "other"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(corpus) / sub)) {
            const std::string rel = std::string(sub) + "/" + entry.path().filename().string();
            ++files;
            EXPECT_TRUE(expected.count(rel)) << rel << ": rerun make_corpus_expectations.py";
        }
    }
    EXPECT_EQ(files, expected.size());
}

// The trial-era report keeps its text where the dictionary expects a sequence.
TEST(Corpus, TrialEraObservationClassStaysText) {
    const std::string corpus = codec_testing::CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "shared corpus not found";
    }
    ASSERT_TRUE(codec_testing::RegisterBundledDictionary());
    CorpusFile f(corpus + "/sr/dcm4che__Tag-0040-A170-VR-CS.dcm");
    ASSERT_EQ(f.status(), 0);
    // The expected line carries the tag, the length 10 of "NAMED TYPE" and the 16-hex-digit FNV-1a
    // hash of those bytes.
    const std::string text = "NAMED TYPE";
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(codec_testing::Fnv1a64(
                      reinterpret_cast<const uint8_t*>(text.data()), text.size())));
    std::size_t found = 0;
    for (const std::string& line : codec_testing::DumpList(f.list())) {
        if (line.find(" 0040,a170 ") != std::string::npos) {
            ++found;
            EXPECT_NE(line.find(" 0040,a170 10 " + std::string(hash)), std::string::npos) << line;
        }
    }
    // Needs at least one match, so a missing element fails instead of passing with no lines
    // checked.
    EXPECT_GT(found, 0u);
}

}  // namespace
