// The data-set decoder: a raw data set in a byte stream becomes an element list.
//
// Values are stored exactly as they stand in the stream, in its byte order: the decoder never
// swaps, pads or trims value bytes. Sequence items become element lists attached to their
// sequence element; encapsulated pixel data becomes one item per fragment.
//
// Bad data: a declared length larger than the bytes that remain fails the decode before
// anything is allocated; a header cut off by the end of the data produces no element and ends
// that level (the elements before it are kept); nesting deeper than kMaxNestingDepth sequence
// levels fails.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "dcm/codec/association.h"
#include "dcm/codec/inflate.h"
#include "dcm/core/toolkit.h"
#include "dcm/core/vr.h"

#include <sys/mman.h>

namespace dcm {
namespace {

constexpr uint16_t kItemGroup = 0xFFFE;
constexpr uint16_t kItem = 0xE000;
constexpr uint16_t kItemDelimitation = 0xE00D;
constexpr uint16_t kSequenceDelimitation = 0xE0DD;
constexpr uint16_t kPixelGroup = 0x7FE0;
constexpr uint16_t kPixelElement = 0x0010;
constexpr uint16_t kMetaGroup = 0x0002;

// Smallest header of any form: tag and a 32-bit length, or tag, VR and a 16-bit length.
constexpr uint32_t kMinHeader = 8;

// true when n bytes can be read: already buffered, or delivered by the source.
bool Ensure(DCMStream& s, uint32_t n) {
    if (s.Available() >= n) {
        return true;
    }
    return s.ReadAhead(n - s.Available());
}

uint16_t Swap16(uint16_t v) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

uint16_t Load16(const uint8_t* p, int order) {
    return order == kLittleEndian ? static_cast<uint16_t>(p[0] | (p[1] << 8))
                                  : static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t Load32(const uint8_t* p, int order) {
    const uint32_t a = Load16(p, order);
    const uint32_t b = Load16(p + 2, order);
    return order == kLittleEndian ? (a | (b << 16)) : ((a << 16) | b);
}

// Values at least this large ask the kernel for huge pages: a 64 MiB pixel value then takes a few
// dozen page faults instead of sixteen thousand.
constexpr uint32_t kHugePageValue = 8u << 20;
constexpr uintptr_t kHugePage = 2u << 20;

// A value buffer of exactly n bytes, not zeroed (it is filled by one exact read).
std::unique_ptr<uint8_t[]> AllocateValue(uint32_t n) {
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[n]);
    if (n >= kHugePageValue) {
        const auto begin = reinterpret_cast<uintptr_t>(bytes.get());
        const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
        const uintptr_t last = (begin + n) & ~(kHugePage - 1);
        if (last > first) {
            (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
        }
    }
    return bytes;
}

// Reads n buffered bytes into a value. A large value is copied in steps, each followed by giving
// the source's memory back where it can (pages of a mapped file), so a large file is not held
// twice while its pixel data are copied.
bool ReadValue(DCMStream& s, uint8_t* destination, uint32_t n) {
    constexpr uint32_t kStep = 1u << 20;
    if (n < kHugePageValue) {
        return s.ReadExact(destination, n);
    }
    for (uint32_t at = 0; at < n; at += kStep) {
        const uint32_t step = std::min(kStep, n - at);
        if (!s.ReadExact(destination + at, step)) {
            return false;
        }
        s.GiveBackTaken();
    }
    return true;
}

// Reads n bytes into a fresh buffer; null when they are not there.
std::unique_ptr<uint8_t[]> ReadBlock(DCMStream& s, uint32_t n) {
    if (!Ensure(s, n)) {
        return nullptr;
    }
    auto bytes = AllocateValue(n);
    if (n != 0 && !ReadValue(s, bytes.get(), n)) {
        return nullptr;
    }
    return bytes;
}

// Reads everything the stream still holds (or can deliver).
std::vector<uint8_t> ReadRest(DCMStream& s) {
    while (s.ReadAhead(1 << 20)) {
    }
    std::vector<uint8_t> out(s.Available());
    if (!out.empty() && !s.ReadExact(out.data(), static_cast<uint32_t>(out.size()))) {
        out.clear();
    }
    return out;
}

// A deflated data set: inflates what is left (after the bytes already taken) into a memory
// stream that the top level reads on from, as explicit VR little endian.
bool SwitchToInflatedImpl(std::span<const uint8_t> taken, DCMStream& s, uint64_t maxSize,
                          std::unique_ptr<DCMMemoryStream>& inflated) {
    std::vector<uint8_t> compressed(taken.begin(), taken.end());
    const std::vector<uint8_t> rest = ReadRest(s);
    compressed.insert(compressed.end(), rest.begin(), rest.end());
    std::vector<uint8_t> plain;
    if (!InflateRaw(compressed, maxSize, plain) || plain.size() > UINT32_MAX) {
        return false;
    }
    const auto size = static_cast<uint32_t>(plain.size());
    auto bytes = AllocateValue(size);
    if (size != 0) {
        std::memcpy(bytes.get(), plain.data(), size);
    }
    inflated = std::make_unique<DCMMemoryStream>(std::move(bytes), size, kLittleEndian);
    return true;
}

}  // namespace

// State that only the top level of DecodeDataSet keeps.
struct DCMAssociationBase::TopLevelState {
    TransferSyntaxKind kind = TS_IMPLICIT_LE;
    bool pending = false;    // a (0002,0010) was read and not yet acted upon
    std::string pendingUid;  // its UID text as looked up
    int64_t metaEndRemaining =
        -1;  // Available() where the meta group ends, when its length is known
    std::unique_ptr<DCMMemoryStream> inflated;  // the data set of a deflated file
};

// Counts nested content levels; deeper than the limit fails.
class DCMAssociationBase::DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    // Each sequence level is two content levels: the sequence's items and the item's elements.
    [[nodiscard]] bool tooDeep() const { return depth_ > 2 * kMaxNestingDepth; }

private:
    int& depth_;
};

bool DCMAssociationBase::SwitchToInflated(TopLevelState& top, std::span<const uint8_t> taken,
                                          DCMStream& stream) {
    if (!SwitchToInflatedImpl(taken, stream, maxInflatedSize_, top.inflated)) {
        return false;
    }
    top.kind = TS_EXPLICIT_LE;
    return true;
}

void DCMAssociationBase::LookupVR(DCMElem& elem) const {
    if (DCMLookupCallback callback = registeredCallback()) {
        callback(elem.group, elem.element, &elem.vr, nullptr);
    } else if (dictionary_ != nullptr) {
        dictionary_->SetElemVR(elem);
    }
}

bool DCMAssociationBase::DecodeNested(DCMStream& stream, DCMElemList* list, bool explicitVR) {
    return explicitVR ? DecodeExplicitContent(stream, list) : DecodeImplicitContent(stream, list);
}

bool DCMAssociationBase::DecodeLoop(DCMStream& source, DCMElemList* list, bool explicitVR,
                                    TopLevelState* top) {
    DCMStream* s = &source;
    for (;;) {
        if (top != nullptr && top->pending && top->metaEndRemaining >= 0 &&
            static_cast<int64_t>(s->Available()) <= top->metaEndRemaining) {
            // The meta group ends here by its group length: switch before reading on.
            const TransferSyntaxRow* row = FindTransferSyntax(top->pendingUid);
            if (row != nullptr && row->deflated) {
                top->pending = false;
                if (!SwitchToInflated(*top, {}, *s)) {
                    return false;
                }
                s = top->inflated.get();
                explicitVR = true;
            }
        }
        if (s->Available() == 0 && !s->ReadAhead(1)) {
            return true;
        }
        if (!Ensure(*s, kMinHeader)) {
            // A header cut off by the end of the data: no element is made of it.
            return true;
        }
        std::array<uint8_t, 12> h{};
        if (!s->ReadExact(h.data(), 4)) {
            return true;
        }
        int order = s->ReadOrder();
        uint16_t group = Load16(h.data(), order);

        if (top != nullptr && top->pending && group > kMetaGroup) {
            top->pending = false;
            const TransferSyntaxRow* row = FindTransferSyntax(top->pendingUid);
            if (row == nullptr) {
                return false;
            }
            if (row->deflated) {
                // No group length told where the meta group ends: the bytes just read are the
                // start of the compressed data.
                if (!SwitchToInflated(*top, std::span<const uint8_t>(h.data(), 4), *s)) {
                    return false;
                }
                s = top->inflated.get();
                explicitVR = true;
                continue;
            }
            const TransferSyntaxKind newKind = row->kind;
            if (newKind != top->kind) {
                if (ByteOrderOfKind(newKind) != ByteOrderOfKind(top->kind)) {
                    group = Swap16(group);
                    s->SetReadOrder(ByteOrderOfKind(newKind));
                    order = s->ReadOrder();
                }
                top->kind = newKind;
                explicitVR = IsExplicitKind(newKind);
            }
        }
        const uint16_t element = Load16(h.data() + 2, order);

        if (group == kItemGroup) {
            if (!s->ReadExact(h.data(), 4)) {
                return true;
            }
            const uint32_t length = Load32(h.data(), order);
            if (element == kSequenceDelimitation || element == kItemDelimitation) {
                return true;
            }
            if (element != kItem) {
                return false;
            }
            auto item = std::make_unique<DCMElemList>();
            if (length == kUndefinedLength) {
                if (!DecodeNested(*s, item.get(), explicitVR)) {
                    return false;
                }
            } else {
                auto bytes = ReadBlock(*s, length);
                if (!bytes) {
                    return false;
                }
                DCMMemoryStream inner(std::move(bytes), length, order);
                if (!DecodeNested(inner, item.get(), explicitVR)) {
                    return false;
                }
            }
            (void)list->AddItem(item);
            continue;
        }

        auto elem = std::make_unique<DCMElem>(group, element, 0, false);
        elem->setValueBigEndian(order == kBigEndian);
        uint32_t length = 0;
        if (explicitVR) {
            if (!s->ReadExact(h.data(), 4)) {
                return true;
            }
            elem->vr = DCMMakeVRCode(static_cast<char>(h[0]), static_cast<char>(h[1]));
            if (isLongFormVR(elem->vr)) {
                if (!Ensure(*s, 4) || !s->ReadExact(h.data() + 4, 4)) {
                    return true;  // cut off inside the header
                }
                length = Load32(h.data() + 4, order);
            } else {
                length = Load16(h.data() + 2, order);
            }
        } else {
            if (!s->ReadExact(h.data(), 4)) {
                return true;
            }
            length = Load32(h.data(), order);
            LookupVR(*elem);
            elem->setVRFromDictionary(true);
        }

        if (top != nullptr && group == kMetaGroup && element == 0x0010) {
            // Remembered here, acted upon at the first element of a later group.
            top->pending = true;
            top->pendingUid.clear();
        }

        if (length == kUndefinedLength) {
            const bool pixelData = group == kPixelGroup && element == kPixelElement;
            // An unknown-VR value of undefined length holds implicit little-endian content.
            const bool implicitContent = explicitVR && elem->vr == vr::UN && !pixelData;
            elem->length = 0;
            if (!list->Push(elem)) {
                return false;
            }
            bool ok = false;
            if (pixelData) {
                ok = DecodePixelFragments(*s, list);
            } else if (implicitContent) {
                const int saved = s->ReadOrder();
                s->SetReadOrder(kLittleEndian);
                ok = DecodeImplicitContent(*s, list);
                s->SetReadOrder(saved);
            } else {
                ok = DecodeNested(*s, list, explicitVR);
            }
            if (!ok) {
                return false;
            }
            continue;
        }

        if (!Ensure(*s, length)) {
            return false;  // declared longer than the data that remain
        }
        // Small values go inside the element; a sequence value is read on as a stream.
        std::unique_ptr<uint8_t[]> bytes;
        uint8_t* data = nullptr;
        if (length <= DCMElem::kInlineValue && elem->vr != vr::SQ) {
            data = elem->allocateValue(length);
        } else {
            bytes = AllocateValue(length);
            data = bytes.get();
        }
        if (length != 0 && !ReadValue(*s, data, length)) {
            return false;
        }

        if (elem->vr == vr::SQ) {
            if (!explicitVR && length >= 4 &&
                !(Load16(bytes.get(), order) == kItemGroup &&
                  (Load16(bytes.get() + 2, order) == kItem ||
                   Load16(bytes.get() + 2, order) == kSequenceDelimitation))) {
                // The dictionary says sequence but the value holds no items (an attribute whose
                // VR changed between editions): keep it as an opaque value.
                elem->vr = vr::UN;
            } else {
                DCMMemoryStream inner(std::move(bytes), length, order);
                elem->length = 0;
                if (!list->Push(elem)) {
                    return false;
                }
                if (!DecodeNested(inner, list, explicitVR)) {
                    return false;
                }
                continue;
            }
        }

        if (top != nullptr && group == kMetaGroup) {
            if (element == 0x0010) {
                top->pendingUid =
                    std::string(TransferSyntaxUidFromValue(std::span<const uint8_t>(data, length)));
            } else if (element == 0x0000 && length == 4) {
                const uint32_t metaLength = Load32(data, order);
                if (metaLength <= s->Available()) {
                    top->metaEndRemaining = static_cast<int64_t>(s->Available()) - metaLength;
                }
            }
        }
        elem->length = length;
        if (bytes) {
            elem->setOwnedValue(std::move(bytes));
        }
        if (!list->Push(elem)) {
            return false;
        }
    }
}

bool DCMAssociationBase::DecodeDataSet(DCMStream& stream, DCMElemList* list,
                                       TransferSyntaxKind kind) {
    if (list == nullptr || (stream.Available() == 0 && !stream.ReadAhead(1))) {
        return false;
    }
    stream.SetReadOrder(ByteOrderOfKind(kind));
    TopLevelState top;
    top.kind = kind;
    return DecodeLoop(stream, list, IsExplicitKind(kind), &top);
}

bool DCMAssociationBase::DecodeImplicitContent(DCMStream& stream, DCMElemList* list) {
    if (list == nullptr) {
        return false;
    }
    DepthGuard guard(depth_);
    if (guard.tooDeep()) {
        return false;
    }
    return DecodeLoop(stream, list, false, nullptr);
}

bool DCMAssociationBase::DecodeExplicitContent(DCMStream& stream, DCMElemList* list) {
    if (list == nullptr) {
        return false;
    }
    DepthGuard guard(depth_);
    if (guard.tooDeep()) {
        return false;
    }
    return DecodeLoop(stream, list, true, nullptr);
}

bool DCMAssociationBase::DecodeImplicitLE(DCMStream& stream, DCMElemList* list) {
    stream.SetReadOrder(kLittleEndian);
    return DecodeImplicitContent(stream, list);
}

bool DCMAssociationBase::DecodeExplicitLE(DCMStream& stream, DCMElemList* list) {
    stream.SetReadOrder(kLittleEndian);
    return DecodeExplicitContent(stream, list);
}

bool DCMAssociationBase::DecodeExplicitBE(DCMStream& stream, DCMElemList* list) {
    stream.SetReadOrder(kBigEndian);
    return DecodeExplicitContent(stream, list);
}

bool DCMAssociationBase::DecodePixelFragments(DCMStream& stream, DCMElemList* list) {
    if (list == nullptr) {
        return false;
    }
    const int order = stream.ReadOrder();
    while (Ensure(stream, 1)) {
        std::array<uint8_t, 8> h{};
        if (!Ensure(stream, 8) || !stream.ReadExact(h.data(), 8)) {
            return false;
        }
        const uint16_t group = Load16(h.data(), order);
        const uint16_t element = Load16(h.data() + 2, order);
        const uint32_t length = Load32(h.data() + 4, order);
        if (group == kItemGroup && element == kSequenceDelimitation) {
            return true;
        }
        if (length == kUndefinedLength) {
            return false;  // a fragment always has a defined length
        }
        auto bytes = ReadBlock(stream, length);
        if (!bytes) {
            return false;
        }
        if (group == kItemGroup && element == kItem) {
            auto fragment = std::make_unique<DCMElem>(group, element, 0, false);
            fragment->length = length;
            fragment->setOwnedValue(std::move(bytes));
            auto item = std::make_unique<DCMElemList>();
            if (!item->Push(fragment)) {
                return false;
            }
            (void)list->AddItem(item);
        }
    }
    return false;  // the data ended before the sequence delimitation
}

}  // namespace dcm
