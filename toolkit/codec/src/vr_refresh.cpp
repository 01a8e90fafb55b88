#include "vr_refresh.h"

#include <array>

#include "dcm/codec/association.h"
#include "dcm/core/toolkit.h"
#include "dcm/core/vr.h"

namespace dcm::encoding {
namespace {

constexpr uint32_t kPixelData = 0x7FE00010u;
constexpr uint16_t kItemGroup = 0xFFFE;
constexpr uint16_t kItem = 0xE000;

// The tags whose VR the standard leaves to the data set, and how it is chosen.
enum class Choice : uint8_t {
    UsOrSs,       // by Pixel Representation
    PixelObOrOw,  // by Bits Allocated
    WaveObOrOw,   // by Waveform Bits Allocated
    LutData,      // US for a one-entry table, else OW
    OverlayData,  // OW
};

struct AmbiguousTag {
    uint32_t tag;
    uint32_t mask;  // repeating groups (50xx, 60xx, 7Fxx) match with the low group byte cleared
    Choice choice;
};

constexpr uint32_t kExact = 0xFFFFFFFFu;
constexpr uint32_t kRepeating = 0xFF00FFFFu;

constexpr std::array kAmbiguous{
    AmbiguousTag{0x00189810, kExact, Choice::UsOrSs},  // Zero Velocity Pixel Value
    AmbiguousTag{0x00221452, kExact, Choice::UsOrSs},  // Mapped Pixel Value
    AmbiguousTag{0x00280071, kExact, Choice::UsOrSs},  // Perimeter Value
    AmbiguousTag{0x00280104, kExact, Choice::UsOrSs},  // Smallest/Largest Valid Pixel Value ...
    AmbiguousTag{0x00280105, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00280106, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00280107, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00280108, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00280109, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00280110, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00280111, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00280120, kExact, Choice::UsOrSs},  // Pixel Padding Value
    AmbiguousTag{0x00280121, kExact, Choice::UsOrSs},  // Pixel Padding Range Limit
    AmbiguousTag{0x00281100, kExact, Choice::UsOrSs},  // palette and gray LUT descriptors
    AmbiguousTag{0x00281101, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00281102, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00281103, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00281111, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00281112, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00281113, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00281200, kExact, Choice::UsOrSs},  // Gray Lookup Table Data
    AmbiguousTag{0x00283002, kExact, Choice::UsOrSs},  // LUT Descriptor
    AmbiguousTag{0x00283006, kExact, Choice::LutData},
    AmbiguousTag{0x00409211, kExact, Choice::UsOrSs},  // Real World Value Last/First Value Mapped
    AmbiguousTag{0x00409216, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00603004, kExact, Choice::UsOrSs},  // Histogram First/Last Bin Value
    AmbiguousTag{0x00603006, kExact, Choice::UsOrSs},
    AmbiguousTag{0x00143050, kExact, Choice::PixelObOrOw},  // Dark Current Counts
    AmbiguousTag{0x00143070, kExact, Choice::PixelObOrOw},  // Air Counts
    AmbiguousTag{0x54000110, kExact, Choice::WaveObOrOw},   // Channel Minimum/Maximum Value
    AmbiguousTag{0x54000112, kExact, Choice::WaveObOrOw},
    AmbiguousTag{0x5400100A, kExact, Choice::WaveObOrOw},  // Waveform Padding Value
    AmbiguousTag{0x54001010, kExact, Choice::WaveObOrOw},  // Waveform Data
    AmbiguousTag{0x60003000, kRepeating, Choice::OverlayData},
    AmbiguousTag{0x7F000010, kRepeating, Choice::PixelObOrOw},  // Pixel Data, Variable Pixel Data
};

const AmbiguousTag* findAmbiguous(uint32_t tag) noexcept {
    for (const AmbiguousTag& a : kAmbiguous) {
        if ((tag & a.mask) == a.tag) {
            return &a;
        }
    }
    return nullptr;
}

// A 16-bit unsigned value of an element (UN values are little endian), or -1.
int firstWord(const DCMElem* e) noexcept {
    if (e == nullptr || e->length < 2 || e->value() == nullptr) {
        return -1;
    }
    const uint8_t* b = e->value();
    const bool big = e->vr != vr::UN && e->valueBigEndian();
    return big ? (b[0] << 8) | b[1] : b[0] | (b[1] << 8);
}

int inherit(int own, const VRContext* enclosing, int VRContext::*field) noexcept {
    return own >= 0 || enclosing == nullptr ? own : enclosing->*field;
}

// The VR of an open choice, from what the data set says; fallback when it says nothing.
VRCode choose(Choice choice, const VRContext& c, VRCode fallback) noexcept {
    switch (choice) {
        case Choice::UsOrSs:
            return c.pixelRepresentation < 0 ? fallback
                                             : (c.pixelRepresentation == 1 ? vr::SS : vr::US);
        case Choice::PixelObOrOw:
            return c.bitsAllocated < 0 ? fallback : (c.bitsAllocated > 8 ? vr::OW : vr::OB);
        case Choice::WaveObOrOw:
            return c.waveformBitsAllocated < 0 ? fallback
                                               : (c.waveformBitsAllocated > 8 ? vr::OW : vr::OB);
        case Choice::LutData:
            return c.lutEntries == 1 ? vr::US : vr::OW;
        case Choice::OverlayData:
            return vr::OW;
    }
    return fallback;
}

bool isPrivateCreator(const DCMElem& e) noexcept {
    return (e.group & 1) != 0 && e.element >= 0x0010 && e.element <= 0x00FF;
}

// The dictionary's VR for e, with the open choices made and private creators as LO.
VRCode dictionaryVR(const DCMAssociationBase& association, const DCMElem& e,
                    const VRContext& context) noexcept {
    VRCode found = 0;
    if (DCMLookupCallback callback = registeredCallback()) {
        callback(e.group, e.element, &found, nullptr);
    } else if (const DCMDict* dictionary = association.Dictionary()) {
        found = dictionary->Lookup(e.group, e.element, nullptr);
    }
    if ((found == 0 || found == vr::UN) && isPrivateCreator(e)) {
        return vr::LO;
    }
    if (const AmbiguousTag* open = findAmbiguous(e.tag())) {
        return choose(open->choice, context, found);
    }
    return found;
}

// Characters a text value may hold: printable ones, ESC for code extensions,
// and the format effectors of the long texts; NUL only as trailing padding.
bool isText(const uint8_t* bytes, uint32_t length) noexcept {
    uint32_t end = length;
    while (end > 0 && bytes[end - 1] == 0) {
        --end;
    }
    for (uint32_t i = 0; i < end; ++i) {
        const uint8_t c = bytes[i];
        if (c < 0x20 && c != 0x1B && c != '\t' && c != '\n' && c != '\f' && c != '\r') {
            return false;
        }
    }
    return true;
}

// true when the value of e can be read as a value of VR to (not SQ).
bool fits(const DCMElem& e, const VRInfo& to) noexcept {
    if (!to.longForm && e.length > 0xFFFFu) {
        return false;
    }
    if (e.length == 0) {
        return true;
    }
    if (e.value() == nullptr) {
        return false;
    }
    if (to.nature == VRNature::Text) {
        return isText(e.value(), e.length);
    }
    switch (to.count) {
        case CountRule::Div2:
            return e.length % 2 == 0;
        case CountRule::Div4:
            return e.length % 4 == 0;
        case CountRule::Div8:
            return e.length % 8 == 0;
        case CountRule::Text:
        case CountRule::One:
            break;
    }
    return to.swapUnit == 0 || e.length % to.swapUnit == 0;
}

// The items of a value that holds an implicit little-endian sequence, or null
// when it holds anything else.
std::unique_ptr<ItemList> parseItems(DCMAssociationBase& association, const DCMElem& e) {
    if (e.length == 0) {
        return std::make_unique<ItemList>();
    }
    const uint8_t* b = e.value();
    if (b == nullptr || e.length < 8 || (b[0] | (b[1] << 8)) != kItemGroup ||
        (b[2] | (b[3] << 8)) != kItem) {
        return nullptr;
    }
    // The items attach to the element pushed last: a carrier stands in for e.
    DCMElemList holder;
    auto carrier = std::make_unique<DCMElem>(e.group, e.element, 0, false);
    DCMElem* carried = carrier.get();
    if (!holder.Push(carrier)) {
        return nullptr;
    }
    DCMMemoryStream in(const_cast<uint8_t*>(b), e.length, kLittleEndian);
    if (!association.DecodeImplicitLE(in, &holder) || in.Available() != 0 ||
        holder.lastElement() != carried || !carried->hasItems()) {
        return nullptr;
    }
    auto items = std::make_unique<ItemList>(std::move(*carried->items()));
    carried->clearItems();
    return items;
}

}  // namespace

VRContext VRContext::Of(DCMElemList& list, const VRContext* enclosing) {
    VRContext c;
    c.pixelRepresentation = inherit(firstWord(list.FindElem(0x0028, 0x0103)), enclosing,
                                    &VRContext::pixelRepresentation);
    c.bitsAllocated =
        inherit(firstWord(list.FindElem(0x0028, 0x0100)), enclosing, &VRContext::bitsAllocated);
    c.waveformBitsAllocated = inherit(firstWord(list.FindElem(0x5400, 0x1004)), enclosing,
                                      &VRContext::waveformBitsAllocated);
    c.lutEntries =
        inherit(firstWord(list.FindElem(0x0028, 0x3002)), enclosing, &VRContext::lutEntries);
    return c;
}

WritePlan PlanElement(DCMAssociationBase& association, const DCMElem& e, const VRContext& context,
                      bool refresh, bool explicitOut) {
    WritePlan plan;
    plan.vr = e.vr;
    plan.bigEndian = e.valueBigEndian();
    if (e.tag() == kPixelData && e.hasItems()) {
        plan.vr = vr::OB;  // fragments
        return plan;
    }
    const VRInfo* own = findVR(e.vr);
    const bool stated = own != nullptr && e.vr != vr::UN && !e.vrFromDictionary();
    if (!refresh || stated || e.element == 0) {
        return plan;
    }
    const VRCode wanted = dictionaryVR(association, e, context);
    const VRInfo* to = findVR(wanted);
    if (to == nullptr || wanted == e.vr || wanted == vr::UN) {
        return plan;
    }
    if (to->nature == VRNature::Sequence) {
        if (e.hasItems()) {
            plan.vr = vr::SQ;
        } else if (explicitOut) {
            // In implicit VR the bytes already are the sequence's encoding.
            if (auto items = parseItems(association, e)) {
                plan.vr = vr::SQ;
                plan.items = std::move(items);
            }
        }
        return plan;
    }
    if (!e.hasItems() && fits(e, *to)) {
        plan.vr = wanted;
        if (e.vr == vr::UN) {
            plan.bigEndian = false;  // UN bytes are little endian in every transfer syntax
        }
    }
    return plan;
}

}  // namespace dcm::encoding
