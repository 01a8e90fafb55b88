// Damaged copies of real files: every corpus file cut at many offsets and with bytes flipped at
// many positions. Each variant must come back with a status, and (under the sanitizer build)
// without a memory error or leak. Deterministic: positions come from a fixed-seed generator.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/dcm_api.h"
#include "testing/test_dictionary.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads bytes from memory, walks the result once through the flat interface and destroys it.
DCMStatus ReadAndWalk(const std::vector<uint8_t>& bytes) {
    DCMHandle list{DCM_KIND_NONE, nullptr};
    const DCMStatus status =
        DCM_ReadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &list);
    if (status == 0) {
        DCMHandle elem{DCM_KIND_NONE, nullptr};
        while (DCM_PopElem(&list, &elem) == 0) {
            uint32_t length = 0;
            EXPECT_EQ(DCM_GetElemLength(&elem, &length), 0);
            EXPECT_EQ(DCM_DestroyElem(&elem), 0);
        }
        EXPECT_EQ(DCM_DestroyElemList(&list), 0);
    }
    return status;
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

TEST_F(MalformedInput, TruncatedFilesAnswerWithAStatus) {
    std::mt19937 rng(20261215);
    std::size_t variants = 0;
    std::size_t refused = 0;
    for (const auto& path : files_) {
        const auto bytes = Load(path);
        ASSERT_FALSE(bytes.empty()) << path;
        for (std::size_t cut : CutOffsets(bytes.size(), rng)) {
            const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
            const DCMStatus status = ReadAndWalk(part);
            ASSERT_TRUE(status == 0 || status == 1105)
                << path << " cut at " << cut << ": " << status;
            refused += status == 1105 ? 1 : 0;
            ++variants;
        }
    }
    // Cuts inside the first 132 bytes can never make a file.
    EXPECT_GE(refused, files_.size() * 100);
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
            const DCMStatus status = ReadAndWalk(bytes);
            EXPECT_TRUE(status == 0 || status == 1105)
                << path << " flip at " << at << ": " << status;
            bytes[at] ^= mask;
            ++variants;
        }
    }
    EXPECT_EQ(variants, expected);
}

}  // namespace
