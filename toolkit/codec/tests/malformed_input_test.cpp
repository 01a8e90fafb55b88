// Damaged copies of real files: every corpus file cut at many offsets and with bytes flipped at
// many positions. Each variant must come back with a status and its detail, and (under the
// sanitizer build) without a memory error or leak; a cut file that is handed out as incomplete
// holds nothing but elements of the whole file. Deterministic: positions come from a fixed-seed
// generator.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/core/elem_list.h"
#include "dcm/dcm_api.h"
#include "testing/list_dump.h"
#include "testing/test_dictionary.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The top-level elements with a value (no sequences), as DumpList writes them: what a cut file
// keeps of them must be what the whole file holds.
std::multiset<std::string> TopLevelValues(DCMHandle& list) {
    std::multiset<std::string> out;
    for (const std::string& line :
         codec_testing::DumpList(*static_cast<dcm::DCMElemList*>(list.object))) {
        if (line.rfind("0 ", 0) == 0 && line.find(" SQ") == std::string::npos) {
            out.insert(line);
        }
    }
    return out;
}

struct Outcome {
    DCMStatus status = 0;
    std::multiset<std::string> values;  // when a list was handed out
    DCMReadError error{};
};

// Reads bytes from memory, walks the result once through the flat interface and destroys it.
Outcome ReadAndWalk(const std::vector<uint8_t>& bytes) {
    Outcome out;
    DCMHandle list{DCM_KIND_NONE, nullptr};
    out.status = DCM_ReadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &list);
    EXPECT_EQ(DCM_GetLastReadError(&out.error), 0);
    if (list.object != nullptr) {
        out.values = TopLevelValues(list);
        DCMHandle elem{DCM_KIND_NONE, nullptr};
        while (DCM_PopElem(&list, &elem) == 0) {
            uint32_t length = 0;
            EXPECT_EQ(DCM_GetElemLength(&elem, &length), 0);
            EXPECT_EQ(DCM_DestroyElem(&elem), 0);
        }
        EXPECT_EQ(DCM_DestroyElemList(&list), 0);
    }
    EXPECT_EQ(list.object == nullptr || out.status == 0 || out.status == 1118, true);
    return out;
}

// Every status a damaged file may get, each with what must come with it.
void CheckOutcome(const Outcome& o, const std::string& what) {
    ASSERT_TRUE(o.status == 0 || o.status == 1105 || o.status == 1118) << what << ": " << o.status;
    EXPECT_EQ(o.error.status, o.status) << what;
    EXPECT_EQ(o.error.text[0] == '\0', o.status == 0) << what << ": " << o.error.text;
    if (o.status == 1118) {
        EXPECT_FALSE(o.values.empty()) << what << ": an incomplete file hands out what was read";
    }
}

std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    const std::string corpus = codec_testing::CorpusDir();
    if (corpus.empty()) {
        return files;
    }
    for (const char* sub : {"sr", "other"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(corpus) / sub)) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class MalformedInput : public ::testing::Test {
protected:
    void SetUp() override {
        files_ = CorpusFiles();
        if (files_.empty()) {
            GTEST_SKIP() << "shared corpus not found beside the repository";
        }
        ASSERT_TRUE(codec_testing::RegisterBundledDictionary());
    }
    std::vector<fs::path> files_;
};

// Variants that decode a whole file: many for small files, fewer for large ones, so that the
// test stays within seconds under the sanitizers.
int VariantsFor(std::size_t size) {
    return static_cast<int>(std::clamp<std::size_t>((256u << 10) / (size + 1), 4, 30));
}

// Offsets to cut at: every byte of the first 400 (preamble, meta group, first elements), then
// spread over the rest of the file, with neighbours of each to hit header boundaries.
std::vector<std::size_t> CutOffsets(std::size_t size, std::mt19937& rng) {
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < std::min<std::size_t>(size, 400); i += 1) {
        cuts.push_back(i);
    }
    std::uniform_int_distribution<std::size_t> any(1, size - 1);
    for (int i = 0; i < VariantsFor(size) / 3; ++i) {
        const std::size_t at = any(rng);
        for (std::size_t d = 0; d < 3 && at + d < size; ++d) {
            cuts.push_back(at + d);
        }
    }
    return cuts;
}

TEST_F(MalformedInput, TruncatedFilesAnswerWithAStatusAndKeepOnlyWhatTheWholeFileHolds) {
    std::mt19937 rng(20261215);
    std::size_t variants = 0;
    std::size_t refused = 0;
    std::size_t incomplete = 0;
    for (const auto& path : files_) {
        const auto bytes = Load(path);
        ASSERT_FALSE(bytes.empty()) << path;
        const Outcome whole = ReadAndWalk(bytes);
        for (std::size_t cut : CutOffsets(bytes.size(), rng)) {
            const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
            const Outcome o = ReadAndWalk(part);
            const std::string what = path.string() + " cut at " + std::to_string(cut);
            CheckOutcome(o, what);
            if (o.status == 1118) {
                ++incomplete;
                EXPECT_TRUE(o.error.inflated != 0 || o.error.offset <= cut) << what;
                // The elements kept are those of the whole file (values compared whole).
                for (const std::string& value : o.values) {
                    EXPECT_GT(whole.values.count(value), 0u) << what << ": " << value;
                }
            }
            refused += o.status == 1105 ? 1 : 0;
            ++variants;
        }
    }
    // Cuts inside the first 132 bytes can never make a file, nor cuts inside the meta group.
    // Nearly every other cut ends inside something and says so; only a cut that falls between
    // two top-level elements looks like a whole file.
    const std::size_t looksWhole = variants - refused - incomplete;
    EXPECT_GE(refused, files_.size() * 100);
    EXPECT_GT(incomplete, files_.size() * 25);
    EXPECT_LT(looksWhole, variants / 100) << incomplete << " incomplete";
    EXPECT_GT(variants, files_.size() * 250);
}

TEST_F(MalformedInput, FlippedBytesAnswerWithAStatus) {
    std::mt19937 rng(4242);
    std::size_t variants = 0;
    std::size_t expected = 0;
    for (const auto& path : files_) {
        auto bytes = Load(path);
        std::uniform_int_distribution<std::size_t> any(0, bytes.size() - 1);
        std::uniform_int_distribution<int> bit(0, 7);
        expected += static_cast<std::size_t>(VariantsFor(bytes.size()));
        for (int i = 0; i < VariantsFor(bytes.size()); ++i) {
            // Mostly the first few kilobytes, where headers are dense.
            const std::size_t at =
                i % 2 == 0 ? any(rng) % std::min<std::size_t>(bytes.size(), 4096) : any(rng);
            const uint8_t mask = i % 5 == 0 ? 0xFF : static_cast<uint8_t>(1u << bit(rng));
            bytes[at] ^= mask;
            CheckOutcome(ReadAndWalk(bytes), path.string() + " flip at " + std::to_string(at));
            bytes[at] ^= mask;
            ++variants;
        }
    }
    EXPECT_EQ(variants, expected);
}

}  // namespace
