// Helpers for the file-writer tests: the transfer syntaxes written, a walk
// that compares a list read back from a written file with the list that was
// written, and the corpus files a test must find.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/codec/association.h"
#include "dcm/core/elem_value.h"
#include "dcm/core/vr.h"
#include "roundtrip_test_support.h"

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

// The elements of one level in order, group lengths (made by the list) left
// out; the list gets them back when the level goes.
class Level {
public:
    explicit Level(DCMElemList& list) : list_(list) {
        while (auto e = list.Pop()) {
            if (e->element != 0) {
                elems.push_back(std::move(e));
            }
        }
    }
    ~Level() {
        for (auto& e : elems) {
            (void)list_.Push(e);
        }
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    std::vector<std::unique_ptr<DCMElem>> elems;

private:
    DCMElemList& list_;
};

// The value bytes in little-endian order (UN bytes are little endian already).
inline std::vector<uint8_t> LittleEndianValue(const DCMElem& e) {
    std::vector<uint8_t> bytes;
    if (e.value() != nullptr) {
        bytes.assign(e.value(), e.value() + e.length);
    }
    const VRInfo* info = findVR(e.vr);
    if (e.valueBigEndian() && e.vr != vr::UN && info != nullptr && info->swapUnit > 1) {
        (void)DCMSwapBytes(info->swapUnit, static_cast<uint32_t>(bytes.size()), bytes.data());
    }
    return bytes;
}

// true when the data did not state the element's VR.
inline bool VRUnstated(const DCMElem& e) {
    return e.vr == vr::UN || e.vrFromDictionary() || findVR(e.vr) == nullptr;
}

// Compares a list read back from a written file (after) with the list that
// was written (before), element by element: tags, nesting, values after
// byte-order normalisation (an odd value may have gained its pad byte) and,
// when the file states VRs, the VRs. A VR the original data did not state may
// differ, and a UN value may come back as the sequence its bytes hold.
class WriteComparison {
public:
    WriteComparison(DCMAssociationBase& association, bool explicitVR)
        : association_(association), explicitVR_(explicitVR) {}

    // Group 0002 is left out at the top: the writer makes its own.
    void Compare(DCMElemList& before, DCMElemList& after) { CompareLevel(before, after, "", true); }

    std::vector<std::string> problems;

private:
    void Problem(const std::string& path, const DCMElem& e, const std::string& what) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "(%04X,%04X)", e.group, e.element);
        if (problems.size() < 20) {
            problems.push_back(path + tag + ": " + what);
        }
    }

    void CompareLevel(DCMElemList& before, DCMElemList& after, const std::string& path, bool top) {
        Level b(before);
        Level a(after);
        auto skipMeta = [top](std::vector<std::unique_ptr<DCMElem>>& v) {
            std::vector<DCMElem*> out;
            for (auto& e : v) {
                if (!top || e->group != 0x0002) {
                    out.push_back(e.get());
                }
            }
            return out;
        };
        const auto bs = skipMeta(b.elems);
        const auto as = skipMeta(a.elems);
        const size_t n = std::min(bs.size(), as.size());
        for (size_t i = 0; i < n; ++i) {
            if (bs[i]->tag() != as[i]->tag()) {
                Problem(path, *bs[i], "comes back as another tag");
                return;
            }
            CompareElem(*bs[i], *as[i], path);
        }
        if (bs.size() != as.size()) {
            Problem(path, n < bs.size() ? *bs[n] : *as[n],
                    "element count " + std::to_string(bs.size()) + " became " +
                        std::to_string(as.size()));
        }
    }

    void CompareItems(ItemList& before, ItemList& after, const DCMElem& e,
                      const std::string& path) {
        if (before.size() != after.size()) {
            Problem(path, e, "item count differs");
            return;
        }
        char tag[16];
        std::snprintf(tag, sizeof tag, "(%04X,%04X)", e.group, e.element);
        for (size_t i = 0; i < before.size(); ++i) {
            CompareLevel(*before[i], *after[i], path + tag + "[" + std::to_string(i) + "]/",
                         false);
        }
    }

    // The items a UN value holds as an implicit little-endian sequence.
    std::unique_ptr<DCMElemList> ParseSequence(const DCMElem& e) {
        auto holder = std::make_unique<DCMElemList>();
        auto carrier = std::make_unique<DCMElem>(e.group, e.element, 0, false);
        if (!holder->Push(carrier) || e.value() == nullptr) {
            return nullptr;
        }
        DCMMemoryStream in(const_cast<uint8_t*>(e.value()), e.length, kLittleEndian);
        if (!association_.DecodeImplicitLE(in, holder.get())) {
            return nullptr;
        }
        return holder;
    }

    void CompareElem(DCMElem& b, DCMElem& a, const std::string& path) {
        if (b.hasItems() != a.hasItems()) {
            if (!b.hasItems() && VRUnstated(b)) {
                if (auto parsed = ParseSequence(b)) {
                    DCMElem* carrier = parsed->lastElement();
                    if (carrier != nullptr && carrier->hasItems()) {
                        CompareItems(*carrier->items(), *a.items(), b, path);
                        return;
                    }
                }
            }
            Problem(path, b, b.hasItems() ? "items became a value" : "a value became items");
            return;
        }
        if (b.hasItems()) {
            CompareItems(*b.items(), *a.items(), b, path);
            return;
        }
        if (explicitVR_ && b.vr != a.vr && !VRUnstated(b)) {
            char was[3] = {};
            char now[3] = {};
            DCMSplitVRCode(b.vr, was[0], was[1]);
            DCMSplitVRCode(a.vr, now[0], now[1]);
            Problem(path, b, std::string("VR ") + was + " became " + now);
        }
        std::vector<uint8_t> was = LittleEndianValue(b);
        std::vector<uint8_t> now = LittleEndianValue(a);
        const bool padded = was.size() % 2 == 1 && now.size() == was.size() + 1 &&
                            (now.back() == 0x00 || now.back() == 0x20);
        if (padded) {
            now.pop_back();
        }
        if (was != now) {
            Problem(path, b, "value differs (" + std::to_string(was.size()) + " bytes, now " +
                                 std::to_string(now.size()) + ")");
        }
    }

    DCMAssociationBase& association_;
    bool explicitVR_;
};

}  // namespace dcm::testing
