// Helpers for the file-writer tests: the transfer syntaxes written and the
// corpus files a test must find (the comparison of what was written with what
// is read back is in testing/write_comparison.h).
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/codec/association.h"
#include "roundtrip_test_support.h"
#include "testing/write_comparison.h"

namespace dcm::testing {

struct WriteKind {
    const char* uid;
    const char* name;
    bool explicitVR;
};
inline constexpr WriteKind kWriteKinds[] = {
    {"1.2.840.10008.1.2", "ImplicitLE", false},
    {"1.2.840.10008.1.2.1", "ExplicitLE", true},
    {"1.2.840.10008.1.2.2", "ExplicitBE", true},
};
inline constexpr WriteKind kDeflated = {"1.2.840.10008.1.2.1.99", "DeflatedLE", true};

// Every file under corpus/sr, corpus/other and corpus/images. When the shared
// folder is there, a missing or empty corpus folder fails the test (the
// corpus tests must run in CI); without the shared folder the caller skips.
inline std::vector<std::filesystem::path> RequireCorpusFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(TARVEX_SHARED_DIR, ec)) {
        return files;
    }
    for (const char* folder : {"sr", "other", "images"}) {
        const auto dir = CorpusDir() / folder;
        size_t found = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            const auto name = entry.path().filename().string();
            if (entry.is_regular_file() && name != "MANIFEST.tsv" && name != "README.md") {
                files.push_back(entry.path());
                ++found;
            }
        }
        EXPECT_GT(found, 0u) << "no corpus files in " << dir << " although "
                             << TARVEX_SHARED_DIR << " exists";
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace dcm::testing
