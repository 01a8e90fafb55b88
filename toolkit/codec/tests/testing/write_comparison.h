// What was written against what is read back: a walk over two lists that
// tells where they differ. Shared by the file-writer tests and the fuzz
// target that writes what it read.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dcm/codec/association.h"
#include "dcm/core/elem_value.h"
#include "dcm/core/vr.h"

namespace dcm::testing {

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

// The value bytes in little-endian order (UN bytes are little endian already), read as vr.
inline std::vector<uint8_t> LittleEndianValue(const DCMElem& e, VRCode vrCode) {
    std::vector<uint8_t> bytes;
    if (e.value() != nullptr) {
        bytes.assign(e.value(), e.value() + e.length);
    }
    const VRInfo* info = findVR(vrCode);
    if (e.valueBigEndian() && vrCode != vr::UN && info != nullptr && info->swapUnit > 1) {
        (void)DCMSwapBytes(info->swapUnit, static_cast<uint32_t>(bytes.size()), bytes.data());
    }
    return bytes;
}

inline std::vector<uint8_t> LittleEndianValue(const DCMElem& e) {
    return LittleEndianValue(e, e.vr);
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
    void Compare(DCMElemList& before, DCMElemList& after) {
        beforeOffsets_ = DirectoryOffsets(before);
        afterOffsets_ = DirectoryOffsets(after);
        CompareLevel(before, after, "", true);
    }

    std::vector<std::string> problems;

private:
    static bool IsDirectoryOffset(uint32_t tag) {
        return tag == 0x00041200u || tag == 0x00041202u || tag == 0x00041400u || tag == 0x00041420u;
    }
    static uint32_t OffsetOf(const DCMElem& e) {
        const std::vector<uint8_t> v = LittleEndianValue(e);
        return v.size() == 4 ? v[0] | (v[1] << 8) | (v[2] << 16) | (uint32_t{v[3]} << 24) : 0;
    }
    // The distinct record offsets of a DICOMDIR, ascending: a record's place
    // among them is what an offset names, wherever the file puts it.
    static std::vector<uint32_t> DirectoryOffsets(DCMElemList& list) {
        std::vector<uint32_t> offsets;
        auto add = [&](const DCMElem* e) {
            if (e != nullptr && OffsetOf(*e) != 0) {
                offsets.push_back(OffsetOf(*e));
            }
        };
        add(list.FindElem(0x0004, 0x1200));
        add(list.FindElem(0x0004, 0x1202));
        if (const DCMElem* records = list.FindElem(0x0004, 0x1220); records && records->items()) {
            for (const auto& item : *records->items()) {
                add(item->FindElem(0x0004, 0x1400));
                add(item->FindElem(0x0004, 0x1420));
            }
        }
        std::sort(offsets.begin(), offsets.end());
        offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
        return offsets;
    }
    static long RecordNamed(const std::vector<uint32_t>& offsets, uint32_t offset) {
        const auto found = std::lower_bound(offsets.begin(), offsets.end(), offset);
        return offset == 0 || found == offsets.end() || *found != offset
                   ? -1
                   : static_cast<long>(found - offsets.begin());
    }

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
            CompareLevel(*before[i], *after[i], path + tag + "[" + std::to_string(i) + "]/", false);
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
        // A value too long for the short header of its VR is written as UN.
        const bool tooLong = a.vr == vr::UN && !isLongFormVR(b.vr) && b.length > 0xFFFEu;
        if (explicitVR_ && b.vr != a.vr && !VRUnstated(b) && !tooLong) {
            char was[3] = {};
            char now[3] = {};
            DCMSplitVRCode(b.vr, was[0], was[1]);
            DCMSplitVRCode(a.vr, now[0], now[1]);
            Problem(path, b, std::string("VR ") + was + " became " + now);
        }
        if (IsDirectoryOffset(b.tag()) && IsDirectoryOffset(a.tag())) {
            if (RecordNamed(beforeOffsets_, OffsetOf(b)) !=
                RecordNamed(afterOffsets_, OffsetOf(a))) {
                Problem(path, b, "points at another directory record");
            }
            return;
        }
        // A VR outside the table says nothing of the value's byte order: the writer reads
        // the bytes as the VR it writes them with.
        std::vector<uint8_t> was = LittleEndianValue(b, findVR(b.vr) == nullptr ? a.vr : b.vr);
        std::vector<uint8_t> now = LittleEndianValue(a);
        const bool padded = was.size() % 2 == 1 && now.size() == was.size() + 1 &&
                            (now.back() == 0x00 || now.back() == 0x20);
        if (padded) {
            now.pop_back();
        }
        if (was != now) {
            Problem(path, b,
                    "value differs (" + std::to_string(was.size()) + " bytes, now " +
                        std::to_string(now.size()) + ")");
        }
    }

    DCMAssociationBase& association_;
    bool explicitVR_;
    std::vector<uint32_t> beforeOffsets_;
    std::vector<uint32_t> afterOffsets_;
};

}  // namespace dcm::testing
