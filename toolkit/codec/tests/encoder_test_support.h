// Helpers for encoder, PDU and round-trip tests: a stream that keeps what is
// flushed into it, little byte builders, element makers, a tag dictionary
// callback read from the bundled dictionary, and a canonical dump of a list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dcm/core/elem.h"
#include "dcm/core/elem_list.h"
#include "dcm/core/stream.h"
#include "dcm/core/toolkit.h"
#include "dcm/core/vr.h"

namespace dcm::testing {

using Bytes = std::vector<uint8_t>;

// Keeps every byte flushed into it; reads nothing.
class CaptureStream : public DCMStream {
public:
    int ReadRaw(uint8_t*, uint32_t) override { return -1; }
    int WriteRaw(const uint8_t* data, uint32_t size) override {
        bytes.insert(bytes.end(), data, data + size);
        return 1;
    }
    Bytes Take() {
        Flush();
        return std::move(bytes);
    }
    Bytes bytes;
};

// Byte builder: numbers in either byte order, text, raw bytes.
class ByteBuilder {
public:
    explicit ByteBuilder(bool bigEndian = false) : big_(bigEndian) {}
    ByteBuilder& u8(uint8_t v) {
        out_.push_back(v);
        return *this;
    }
    ByteBuilder& u16(uint16_t v) {
        return big_ ? u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v))
                    : u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8));
    }
    ByteBuilder& u32(uint32_t v) {
        return big_ ? u16(static_cast<uint16_t>(v >> 16)).u16(static_cast<uint16_t>(v))
                    : u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16));
    }
    ByteBuilder& text(std::string_view t) {
        out_.insert(out_.end(), t.begin(), t.end());
        return *this;
    }
    ByteBuilder& bytes(const Bytes& b) {
        out_.insert(out_.end(), b.begin(), b.end());
        return *this;
    }
    ByteBuilder& tag(uint16_t g, uint16_t e) { return u16(g).u16(e); }
    // Explicit header: short form (16-bit length) or long form.
    ByteBuilder& ex(uint16_t g, uint16_t e, std::string_view vrText, uint32_t length) {
        tag(g, e).text(vrText);
        const bool longForm = isLongFormVR(DCMMakeVRCode(vrText[0], vrText[1]));
        return longForm ? u16(0).u32(length) : u16(static_cast<uint16_t>(length));
    }
    // Implicit header.
    ByteBuilder& im(uint16_t g, uint16_t e, uint32_t length) { return tag(g, e).u32(length); }
    const Bytes& get() const { return out_; }

private:
    bool big_;
    Bytes out_;
};

// Sets the process-wide lookup callback (or none) for the life of the object
// and puts the previous one back: tests share one process.
class ScopedLookup {
public:
    explicit ScopedLookup(DCMLookupCallback callback) : previous_(registeredCallback()) {
        setRegisteredCallback(callback);
    }
    ~ScopedLookup() { setRegisteredCallback(previous_); }
    ScopedLookup(const ScopedLookup&) = delete;
    ScopedLookup& operator=(const ScopedLookup&) = delete;

private:
    DCMLookupCallback previous_;
};

// An element with a value copied from bytes; its length is exactly theirs
// (odd lengths kept, as a decoder would keep them).
inline std::unique_ptr<DCMElem> MakeElem(uint16_t group, uint16_t element, VRCode vrCode,
                                         std::string_view value) {
    auto e = std::make_unique<DCMElem>(group, element, static_cast<uint32_t>(value.size()), true);
    if (!value.empty()) {
        std::memcpy(e->value(), value.data(), value.size());
    }
    e->length = static_cast<uint32_t>(value.size());
    e->vr = vrCode;
    return e;
}

inline void PushOrFail(DCMElemList& list, std::unique_ptr<DCMElem> e) {
    if (!list.Push(e)) {
        throw std::runtime_error("push refused");
    }
}

// A sequence element with the given items pushed into list.
inline void PushSequence(DCMElemList& list, uint16_t group, uint16_t element, VRCode vrCode,
                         std::vector<std::unique_ptr<DCMElemList>> items) {
    auto sq = std::make_unique<DCMElem>(group, element, 0, false);
    sq->vr = vrCode;
    PushOrFail(list, std::move(sq));
    for (auto& item : items) {
        if (!list.AddItem(item)) {
            throw std::runtime_error("AddItem refused");
        }
    }
}

// Tag -> VR from the dictionary bundled with the program ("gggg","eeee",name,"VR",...).
inline const std::map<uint32_t, VRCode>& BundledDictionary() {
    static const std::map<uint32_t, VRCode> table = [] {
        std::map<uint32_t, VRCode> t;
        std::ifstream in(std::string(TARVEX_SOURCE_DIR) + "/data/dicom-dictionary.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> quoted;
            std::istringstream parts(line);
            std::string piece;
            for (int i = 0; std::getline(parts, piece, '"'); ++i) {
                if (i % 2 == 1) {
                    quoted.push_back(piece);
                }
            }
            if (quoted.size() < 4 || quoted[0].size() != 4 || quoted[1].size() != 4 ||
                quoted[3].size() < 2) {
                continue;
            }
            try {
                size_t used = 0;
                const auto g = std::stoul(quoted[0], &used, 16);
                if (used != 4) {
                    continue;
                }
                const auto e = std::stoul(quoted[1], &used, 16);
                if (used != 4) {
                    continue;
                }
                t.emplace(static_cast<uint32_t>((g << 16) | e),
                          DCMMakeVRCode(quoted[3][0], quoted[3][1]));
            } catch (const std::exception&) {
            }
        }
        return t;
    }();
    return table;
}

// A lookup callback over the bundled dictionary: tags it lacks get UN.
inline int BundledLookup(int group, int element, VRCode* vrOut, char* name) {
    if (name != nullptr) {
        name[0] = '\0';
    }
    const auto& t = BundledDictionary();
    const auto found =
        t.find((static_cast<uint32_t>(group) << 16) | static_cast<uint32_t>(element));
    if (vrOut != nullptr) {
        *vrOut = found != t.end() ? found->second : vr::UN;
    }
    return found != t.end() ? 1 : 0;
}

struct DumpOptions {
    bool withVR = true;
};

// A canonical text of a list: one line per element (depth, tag, VR, length,
// value in hex), items in order; list-made group lengths left out. Elements
// with equal tags are put in text order, as the list does not keep their
// push order. The list is drained and filled again, so it holds the same
// elements afterwards.
inline std::string DumpList(DCMElemList& list, const DumpOptions& options, int depth = 0) {
    std::vector<std::unique_ptr<DCMElem>> all;
    while (auto e = list.Pop()) {
        all.push_back(std::move(e));
    }
    std::vector<std::pair<uint32_t, std::string>> blocks;
    for (auto& e : all) {
        if (e->element == 0) {
            continue;
        }
        std::ostringstream out;
        char first = 0;
        char second = 0;
        DCMSplitVRCode(e->vr, first, second);
        out << depth << ' ' << std::hex << e->tag() << std::dec;
        if (options.withVR && !e->hasItems()) {
            out << ' ' << (first != 0 ? first : '-') << (second != 0 ? second : '-');
        }
        out << " len=" << e->length << ' ';
        if (e->value() != nullptr) {
            static const char* kHex = "0123456789abcdef";
            std::string hex(2 * size_t{e->length}, '0');
            for (uint32_t i = 0; i < e->length; ++i) {
                hex[2 * i] = kHex[e->value()[i] >> 4];
                hex[2 * i + 1] = kHex[e->value()[i] & 15];
            }
            out << hex;
        }
        out << '\n';
        if (e->hasItems()) {
            int index = 0;
            for (auto& item : *e->items()) {
                out << depth << " item " << index++ << '\n';
                if (item) {
                    out << DumpList(*item, options, depth + 1);
                }
            }
        }
        blocks.emplace_back(e->tag(), out.str());
    }
    for (auto& e : all) {
        if (e->element != 0) {
            PushOrFail(list, std::move(e));
        }
    }
    std::stable_sort(blocks.begin(), blocks.end());
    std::string text;
    for (const auto& block : blocks) {
        text += block.second;
    }
    return text;
}

// Calls visit(element, depth) for every element, items included (group
// lengths left out); the list holds the same elements afterwards.
template <typename Visit>
void VisitList(DCMElemList& list, Visit&& visit, int depth = 0) {
    std::vector<std::unique_ptr<DCMElem>> all;
    while (auto e = list.Pop()) {
        all.push_back(std::move(e));
    }
    for (auto& e : all) {
        if (e->element == 0) {
            continue;
        }
        visit(*e, depth);
        if (e->hasItems()) {
            for (auto& item : *e->items()) {
                if (item) {
                    VisitList(*item, visit, depth + 1);
                }
            }
        }
        PushOrFail(list, std::move(e));
    }
}

inline std::string Dump(DCMElemList& list, DumpOptions options = {}) {
    return DumpList(list, options);
}

}  // namespace dcm::testing
