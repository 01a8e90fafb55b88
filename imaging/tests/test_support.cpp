/*
 * Supplies the helpers the imaging tests share: a global test environment loads the tag dictionary
 * before any test runs, the folder functions locate the repository data and the shared corpus, and
 * readTable and splitNumbers parse the tab-separated reference tables. fnv1a64 hashes whole
 * decoded frames so lossless results can be compared with the hashes stored in those tables.
 */
#include "test_support.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "dcm/dcm_api.h"
#include "dictdb/dcm_dict_fun.h"
#include "dictdb/lookup_callback.h"
#include "testsupport/shared_dir.h"

namespace tarvex::imaging::testing {

namespace {

// Implicit-VR images need the tag dictionary for their VRs, as in the viewer.
class DictionaryEnvironment final : public ::testing::Environment {
public:
    // Runs once before the first test; it loads the dictionary from the source tree and installs
    // the lookup callback, and either failing aborts the setup.
    void SetUp() override {
        dictdb::CDCMDictFun::CreateDictionary();
        ASSERT_EQ(dictdb::CDCMDictFun::GetDictionary()->LoadDictionary(
                      std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt"),
                  1);
        ASSERT_EQ(DCM_SetLookupCallback(&dictdb::DictLookupCallback), 0);
    }
    // Destroys the dictionary only after every test has finished.
    void TearDown() override { dictdb::CDCMDictFun::DestroyDictionary(); }
};

// Registering from a static initializer lets gtest take ownership of the environment without any
// test file naming it.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DictionaryEnvironment);

}  // namespace

std::filesystem::path dataFolder() {
    return std::filesystem::path(TARVEX_SOURCE_DIR) / "imaging" / "tests" / "data";
}

std::filesystem::path corpusFolder() {
    // Empty (the caller skips) without the shared folder; with it, a missing images folder
    // fails the running test.
    return tarvex::testing::sharedOrFail("corpus/images");
}

std::vector<std::vector<std::string>> readTable(const std::filesystem::path& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' yield no row, so indices into the result count
        // only data rows.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        // Consecutive tabs give an empty field, so column positions stay fixed.
        while (std::getline(split, field, '\t')) {
            fields.push_back(field);
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// A non-numeric field makes std::stoll throw; an empty text yields an empty vector.
std::vector<int64_t> splitNumbers(const std::string& text) {
    std::vector<int64_t> numbers;
    std::stringstream split(text);
    std::string field;
    while (std::getline(split, field, ',')) {
        numbers.push_back(std::stoll(field));
    }
    return numbers;
}

uint64_t fnv1a64(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Starts from the standard FNV-1a 64-bit offset basis and, for each byte, XORs the byte in and
    // then multiplies by the FNV prime.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    }
    return hash;
}

}  // namespace tarvex::imaging::testing
