#include "level_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "dcm/core/elem_value.h"
#include "dcm/core/vr.h"

namespace dcm::encoding {
namespace {

constexpr uint32_t kPixelDataTag = 0x7FE00010u;
constexpr uint16_t kItemGroup = 0xFFFE;
constexpr uint16_t kItemElement = 0xE000;
constexpr uint16_t kItemDelimiter = 0xE00D;
constexpr uint16_t kSequenceDelimiter = 0xE0DD;

thread_local const VRContext* tEnclosing = nullptr;

// Makes a level's context the enclosing one while its items are encoded.
class EnclosingScope {
public:
    explicit EnclosingScope(const VRContext& context) : previous_(tEnclosing) {
        tEnclosing = &context;
    }
    ~EnclosingScope() { tEnclosing = previous_; }
    EnclosingScope(const EnclosingScope&) = delete;
    EnclosingScope& operator=(const EnclosingScope&) = delete;

private:
    const VRContext* previous_;
};

// Overwrites the 4 bytes that stand at `offset` (counted from the start of
// the unflushed write queue) with value in the given byte order.
void patchU32(DCMStream& s, uint32_t offset, uint32_t value, int order) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        const int shift = order == kLittleEndian ? 8 * i : 24 - 8 * i;
        bytes[i] = static_cast<uint8_t>(value >> shift);
    }
    const auto& queue = s.writeQueue();
    uint32_t end = s.Queued();
    int remaining = 4;
    for (auto chunk = queue.rbegin(); chunk != queue.rend() && remaining > 0; ++chunk) {
        const uint32_t start = end - chunk->used;
        for (int i = 0; i < 4; ++i) {
            const uint32_t at = offset + static_cast<uint32_t>(i);
            if (at >= start && at < end) {
                chunk->data[at - start] = bytes[i];
                --remaining;
            }
        }
        end = start;
    }
}

// Fragments kept in their items: each item's (FFFE,E000) element is written
// as it is, then the sequence delimitation.
void writeFragmentsKeeping(DCMStream& s, ItemList& fragments) {
    for (auto& item : fragments) {
        if (!item) {
            continue;
        }
        LevelDrain drain(*item, true);
        while (std::unique_ptr<DCMElem> e = drain.Next()) {
            if (e->group == kItemGroup && e->element == kItemElement) {
                writeTagLength(s, e->group, e->element, e->length);
                writeValue(s, e->value(), e->length);
            }
            drain.Done(std::move(e));
        }
    }
    writeTagLength(s, kItemGroup, kSequenceDelimiter, 0);
}

}  // namespace

void writeTagLength(DCMStream& s, uint16_t group, uint16_t element, uint32_t length) {
    s.WriteU16(group);
    s.WriteU16(element);
    s.WriteU32(length);
}

void writeValue(DCMStream& s, const uint8_t* value, uint32_t n, uint32_t unit) {
    if (value == nullptr) {
        static constexpr std::array<uint8_t, 4096> kZeros{};
        while (n > 0) {
            const uint32_t step = n < kZeros.size() ? n : static_cast<uint32_t>(kZeros.size());
            s.WriteBytes(kZeros.data(), step);
            n -= step;
        }
        return;
    }
    if (unit <= 1) {
        s.WriteBytes(value, n);
        return;
    }
    // A multiple of every unit; scratch that each step fills before it is read, so it is not
    // cleared first.
    std::array<uint8_t, 1u << 16> swapped;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    for (uint32_t at = 0; at < n; at += static_cast<uint32_t>(swapped.size())) {
        const uint32_t step = std::min<uint32_t>(n - at, static_cast<uint32_t>(swapped.size()));
        std::memcpy(swapped.data(), value + at, step);
        (void)DCMSwapBytes(unit, step, swapped.data());
        s.WriteBytes(swapped.data(), step);
    }
}

// An odd value of a numeric VR has no byte order of its own: little-endian
// files keep it as it is, and in a big-endian file its pad byte completes the
// last unit, so value and pad are swapped together, as a reader swaps them back.
void writeSwappedWithPad(DCMStream& s, const uint8_t* value, uint32_t n, uint32_t unit,
                         uint8_t padByte) {
    const uint32_t whole = n + 1 - unit;
    writeValue(s, value, whole, unit);
    std::array<uint8_t, 8> last{};
    for (uint32_t i = 0; i + 1 < unit; ++i) {
        last[i] = value != nullptr ? value[whole + i] : 0;
    }
    last[unit - 1] = padByte;
    std::reverse(last.begin(), last.begin() + unit);
    s.WriteBytes(last.data(), unit);
}

namespace {

constexpr uint32_t kRecordSequence = 0x00041220u;

bool isDirectoryOffset(uint32_t tag) noexcept {
    return tag == 0x00041200u || tag == 0x00041202u || tag == 0x00041400u || tag == 0x00041420u;
}

// The 32-bit value of an offset element; false when it holds none.
bool offsetValue(const DCMElem* e, uint32_t& value) noexcept {
    if (e == nullptr || e->length != 4 || e->value() == nullptr) {
        return false;
    }
    const uint8_t* b = e->value();
    const bool big = e->vr != vr::UN && e->valueBigEndian();
    value = big ? (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]
                : (uint32_t{b[3]} << 24) | (uint32_t{b[2]} << 16) | (uint32_t{b[1]} << 8) | b[0];
    return true;
}

}  // namespace

DirectoryOffsets::DirectoryOffsets(DCMElemList& list) {
    const DCMElem* records = list.FindElem(0x0004, 0x1220);
    if (records == nullptr || !records->hasItems() || records->items()->empty()) {
        return;
    }
    auto add = [this](const DCMElem* e) {
        uint32_t value = 0;
        if (offsetValue(e, value) && value != 0) {
            originals_.push_back(value);
        }
    };
    add(list.FindElem(0x0004, 0x1200));
    add(list.FindElem(0x0004, 0x1202));
    for (const auto& item : *records->items()) {
        if (item) {
            add(item->FindElem(0x0004, 0x1400));
            add(item->FindElem(0x0004, 0x1420));
        }
    }
    std::sort(originals_.begin(), originals_.end());
    originals_.erase(std::unique(originals_.begin(), originals_.end()), originals_.end());
    active_ = originals_.size() == records->items()->size();
}

void DirectoryOffsets::OffsetWritten(const DCMElem& e, uint32_t at) {
    uint32_t value = 0;
    if (offsetValue(&e, value)) {
        written_.push_back(Written{at, value});
    }
}

void DirectoryOffsets::Patch(DCMStream& stream) const {
    if (starts_.size() != originals_.size()) {
        return;  // the records were not all written: nothing to map them to
    }
    for (const Written& w : written_) {
        const auto found = std::lower_bound(originals_.begin(), originals_.end(), w.original);
        if (w.original != 0 && found != originals_.end() && *found == w.original) {
            patchU32(stream, w.at, starts_[static_cast<size_t>(found - originals_.begin())],
                     stream.WriteOrder());
        }
    }
}

const VRContext* EnclosingContext() noexcept {
    return tEnclosing;
}

LevelDrain::~LevelDrain() {
    if (!keep_) {
        return;
    }
    // A drain that ended early (a failure) takes the rest first: a list
    // that is being drained refuses pushes.
    while (std::unique_ptr<DCMElem> e = list_.Pop()) {
        Done(std::move(e));
    }
    for (auto& e : kept_) {
        (void)list_.Push(e);
    }
}

void LevelDrain::Done(std::unique_ptr<DCMElem> e) {
    // Group lengths are made by the list on every drain; they are not kept.
    if (keep_ && e && e->element != 0) {
        kept_.push_back(std::move(e));
    }
}

void LevelWriter::EndGroup() {
    if (pendingLength_) {
        patchU32(stream_, lengthOffset_, stream_.Queued() - groupStart_, lengthOrder_);
        pendingLength_ = false;
    }
}

void LevelWriter::WriteAll(DCMElemList& list, uint16_t skipGroup) {
    LevelDrain drain(list, options_.keep);
    while (std::unique_ptr<DCMElem> e = drain.Next()) {
        if (skipGroup == 0 || e->group != skipGroup) {
            Write(*e);
        }
        drain.Done(std::move(e));
    }
}

void LevelWriter::Write(DCMElem& e) {
    DCMStream& s = stream_;
    const bool groupLength = e.element == 0;
    if (groupLength || (pendingLength_ && e.group != pendingGroup_)) {
        EndGroup();
    }
    WritePlan plan = PlanElement(association_, e, context_, options_.refresh && !groupLength,
                                 options_.explicitVR);
    ItemList* items = plan.items ? plan.items.get() : e.items();
    const bool hasItems = items != nullptr;
    const bool pixelData = e.tag() == kPixelDataTag;
    // A value parsed into items is written as those items, not as its bytes.
    const uint32_t stored = plan.items ? 0 : e.length;
    const bool odd = (stored & 1u) != 0;
    const uint32_t padded = stored + (odd ? 1u : 0u);

    // The VR the explicit header carries. Content with items can only be read
    // back as a sequence (or as fragments for pixel data); a header without VR
    // characters, or a short one for a long value, cannot be read at all.
    VRCode written = plan.vr;
    if (options_.explicitVR) {
        if (hasItems) {
            written = pixelData ? vr::OB : vr::SQ;
        } else if (findVR(written) == nullptr || (!isLongFormVR(written) && padded > 0xFFFFu)) {
            // No VR or one outside the table, or a value too long for a 16-bit length.
            written = vr::UN;
        }
    }
    const bool isSQ = (options_.explicitVR ? written : plan.vr) == vr::SQ;

    // The 32-bit length the header carries: items always follow an undefined
    // length, whatever the VR, so that a reader finds their end.
    uint32_t length = padded;
    if (hasItems) {
        length = kUndefinedLength;
    } else if (isSQ && options_.family == Family::Explicit) {
        length = 0;
    }

    s.WriteU16(e.group);
    s.WriteU16(e.element);
    if (options_.explicitVR) {
        char first = 0;
        char second = 0;
        DCMSplitVRCode(written, first, second);
        const uint8_t chars[2] = {static_cast<uint8_t>(first), static_cast<uint8_t>(second)};
        s.WriteBytes(chars, 2);
        if (isLongFormVR(written)) {
            s.WriteU16(0);
            s.WriteU32(length);
        } else {
            s.WriteU16(static_cast<uint16_t>(length));
        }
    } else {
        s.WriteU32(length);
    }

    bool writeBytes = stored != 0;
    bool pad = odd;
    // A VR outside the table pads as UN does.
    const VRInfo* padInfo = findVR(options_.explicitVR ? written : plan.vr);
    const uint8_t padByte = padInfo != nullptr ? padInfo->padByte : 0x00;
    if (options_.family == Family::Implicit) {
        writeBytes = writeBytes && !hasItems;
        pad = pad && !hasItems;
    } else if (options_.family == Family::Explicit) {
        writeBytes = writeBytes && !isSQ;
        pad = pad && !isSQ;
    }

    if (groupLength && stored == 4 && e.value() != nullptr) {
        // The value of a group length is a native 32-bit number: it goes out in
        // the write byte order, and is patched once the group has been written.
        uint32_t value = 0;
        std::memcpy(&value, e.value(), 4);
        lengthOffset_ = s.Queued();
        lengthOrder_ = s.WriteOrder();
        s.WriteU32(value);
        groupStart_ = s.Queued();
        pendingLength_ = true;
        pendingGroup_ = e.group;
    } else if (writeBytes) {
        if (directory_ != nullptr && isDirectoryOffset(e.tag())) {
            directory_->OffsetWritten(e, s.Queued());
        }
        // UN bytes are little endian in every transfer syntax.
        const bool targetBig = written != vr::UN && s.WriteOrder() == kBigEndian;
        const VRInfo* own = findVR(plan.vr);
        const uint32_t unit = own != nullptr ? own->swapUnit : 0;
        const bool convert = plan.bigEndian != targetBig && unit > 1 && stored % unit == 0;
        if (pad && targetBig && unit > 1 && unit <= 8 && stored % unit != 0 &&
            padded % unit == 0) {
            writeSwappedWithPad(s, e.value(), stored, unit, padByte);
            pad = false;
        } else {
            writeValue(s, e.value(), stored, convert ? unit : 0);
        }
    }
    if (pad) {
        s.WriteU8(padByte);
    }
    if (hasItems) {
        // Parsed items belong to the plan alone: whatever the mode, they are written up.
        WriteItems(*items, pixelData, options_.keep && !plan.items,
                   directory_ != nullptr && e.tag() == kRecordSequence);
    }
}

void LevelWriter::WriteItems(ItemList& items, bool pixelData, bool keepItems, bool records) {
    if (pixelData) {
        if (keepItems) {
            writeFragmentsKeeping(stream_, items);
        } else {
            association_.EncodePixelFragments(items, stream_);
        }
        return;
    }
    for (auto& item : items) {
        if (records) {
            directory_->RecordStarts(stream_.Queued());
        }
        writeTagLength(stream_, kItemGroup, kItemElement, kUndefinedLength);
        if (item) {
            if (options_.keep) {
                LevelOptions nested = options_;
                nested.keep = keepItems;
                LevelWriter writer(association_, stream_, nested, VRContext::Of(*item, &context_));
                writer.SetDirectory(directory_);
                writer.WriteAll(*item);
            } else {
                EnclosingScope scope(context_);
                if (options_.explicitVR) {
                    association_.EncodeExplicitContent(item.get(), stream_);
                } else {
                    association_.EncodeImplicitContent(item.get(), stream_);
                }
            }
        }
        writeTagLength(stream_, kItemGroup, kItemDelimiter, 0);
    }
    writeTagLength(stream_, kItemGroup, kSequenceDelimiter, 0);
}

}  // namespace dcm::encoding
