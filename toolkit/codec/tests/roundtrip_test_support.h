// Helpers for the round-trip and peer tests: the corpus files, a scoped
// lookup callback over the bundled dictionary, and the three kinds.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dcm/codec/association.h"
#include "dcm/core/toolkit.h"
#include "encoder_test_support.h"
#include "testsupport/shared_dir.h"

namespace dcm::testing {

inline std::filesystem::path CorpusDir() {
    return ::tarvex::testing::sharedDir() / "corpus";
}

// Every regular file under the corpus except its notes, sorted.
inline std::vector<std::filesystem::path> CorpusFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // Empty without the shared folder; with it, a missing corpus fails the running test.
    if (::tarvex::testing::sharedOrFail("corpus").empty()) {
        return files;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(CorpusDir(), ec)) {
        const auto name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "MANIFEST.tsv" && name != "README.md") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Registers the bundled-dictionary callback for the life of the object.
class ScopedBundledLookup : public ScopedLookup {
public:
    ScopedBundledLookup() : ScopedLookup(&BundledLookup) {}
};

struct KindInfo {
    TransferSyntaxKind kind;
    const char* name;
};
inline constexpr KindInfo kKinds[] = {
    {TS_IMPLICIT_LE, "ImplicitLE"},
    {TS_EXPLICIT_LE, "ExplicitLE"},
    {TS_EXPLICIT_BE, "ExplicitBE"},
};

// Encodes (and consumes) a list with the wrapper of a kind.
inline bool EncodeInKind(DCMAssociationBase& a, TransferSyntaxKind kind, DCMElemList& list,
                         DCMStream& out) {
    switch (kind) {
        case TS_IMPLICIT_LE:
            return a.EncodeImplicitLE(&list, out);
        case TS_EXPLICIT_LE:
            return a.EncodeExplicitLE(&list, out);
        default:
            return a.EncodeExplicitBE(&list, out);
    }
}

// Decodes bytes written by EncodeInKind.
inline bool DecodeInKind(DCMAssociationBase& a, TransferSyntaxKind kind, Bytes& bytes,
                         DCMElemList& list) {
    DCMMemoryStream in(bytes.data(), static_cast<uint32_t>(bytes.size()), kLittleEndian);
    switch (kind) {
        case TS_IMPLICIT_LE:
            return a.DecodeImplicitLE(in, &list);
        case TS_EXPLICIT_LE:
            return a.DecodeExplicitLE(in, &list);
        default:
            return a.DecodeExplicitBE(in, &list);
    }
}

}  // namespace dcm::testing
