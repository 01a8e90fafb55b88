// What the imaging tests share: where the reference data lives, reading its
// tab-separated tables, and the grid the references sample frames on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvex::imaging::testing {

// imaging/tests/data in the source tree.
std::filesystem::path dataFolder();
// ../shared/corpus/images beside the source tree (may be absent).
std::filesystem::path corpusFolder();

// The rows of a table, split at tabs; lines starting with '#' are skipped.
std::vector<std::vector<std::string>> readTable(const std::filesystem::path& path);
std::vector<int64_t> splitNumbers(const std::string& text);

// FNV-1a 64 of bytes, as make_references.py computes it.
uint64_t fnv1a64(const void* data, std::size_t size);

// Samples of an interleaved frame on an n x n grid: row (2i+1)*rows/(2n), same for columns.
template <typename T>
std::vector<int64_t> gridOf(const std::vector<T>& values, uint32_t rows, uint32_t columns,
                            uint32_t samples, uint32_t n) {
    std::vector<int64_t> out;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t y = (2ull * i + 1) * rows / (2ull * n);
        for (uint32_t j = 0; j < n; ++j) {
            const uint64_t x = (2ull * j + 1) * columns / (2ull * n);
            for (uint32_t s = 0; s < samples; ++s) {
                out.push_back(static_cast<int64_t>(values[(y * columns + x) * samples + s]));
            }
        }
    }
    return out;
}

}  // namespace tarvex::imaging::testing
