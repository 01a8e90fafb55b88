// The data-set encoder family: EncodeDataSet, the two content encoders, the
// three wrappers and EncodePixelFragments.
//
// Encoding consumes the list: each element is popped, written and destroyed.
// Sequences are written with undefined lengths and delimiters; encapsulated
// pixel data as fragments.
//
// Group lengths: the list computes a group length value before it hands out
// the group, from implicit-VR sizes (or explicit ones when its flag says so)
// and without the explicit extra of nested items or the exact size of pixel
// fragments. So that the value written is right for the kind it is written
// in, every group length is written first and its 4 value bytes are patched
// in the write queue once the group's last element has been written: the
// value is the exact number of bytes written for the group. The encoder never
// flushes, so the written bytes are still in the queue.
#include <array>
#include <cstring>
#include <memory>
#include <span>

#include "dcm/codec/association.h"
#include "dcm/core/toolkit.h"
#include "dcm/core/vr.h"

namespace dcm {

namespace {

enum class Family { DataSet, Implicit, Explicit };

constexpr uint32_t kPixelDataTag = 0x7FE00010u;
constexpr uint16_t kItemGroup = 0xFFFE;
constexpr uint16_t kItemElement = 0xE000;
constexpr uint16_t kItemDelimiter = 0xE00D;
constexpr uint16_t kSequenceDelimiter = 0xE0DD;

void writeTagLength(DCMStream& s, uint16_t group, uint16_t element, uint32_t length) {
    s.WriteU16(group);
    s.WriteU16(element);
    s.WriteU32(length);
}

// Writes n bytes of value; a missing value buffer is written as zeros so that
// the bytes always match the length in the header.
void writeValue(DCMStream& s, const uint8_t* value, uint32_t n) {
    if (value != nullptr) {
        s.WriteBytes(value, n);
        return;
    }
    static constexpr std::array<uint8_t, 4096> kZeros{};
    while (n > 0) {
        const uint32_t step = n < kZeros.size() ? n : static_cast<uint32_t>(kZeros.size());
        s.WriteBytes(kZeros.data(), step);
        n -= step;
    }
}

// Overwrites the 4 bytes that stand at `offset` (counted from the start of
// the unflushed write queue) with value in the given byte order.
void patchU32(DCMStream& s, uint32_t offset, uint32_t value, int order) {
    uint8_t bytes[4];
    if (order == kLittleEndian) {
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
        }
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

// VR refresh before writing: the registered callback, else the association's
// dictionary. A lookup that yields no VR keeps the one the element has, and
// group lengths keep VR UL: both would otherwise write headers that no reader
// can take.
void refreshVR(const DCMAssociationBase& association, DCMElem& e) {
    if (e.element == 0) {
        return;
    }
    VRCode found = e.vr;
    if (DCMLookupCallback callback = registeredCallback()) {
        callback(e.group, e.element, &found, nullptr);
    } else if (const DCMDict* dictionary = association.Dictionary()) {
        DCMElem probe(e.group, e.element, 0, false);
        dictionary->SetElemVR(probe);
        found = probe.vr;
    }
    if (found != 0) {
        e.vr = found;
    }
}

// Writes the elements of one list level; keeps track of the group length
// written last so that its value can be patched when its group ends.
class LevelWriter {
public:
    LevelWriter(DCMAssociationBase& association, DCMStream& stream, Family family, bool explicitVR)
        : association_(association), stream_(stream), family_(family), explicit_(explicitVR) {}

    ~LevelWriter() { EndGroup(); }

    LevelWriter(const LevelWriter&) = delete;
    LevelWriter& operator=(const LevelWriter&) = delete;

    void SetExplicit(bool explicitVR) noexcept { explicit_ = explicitVR; }

    void Write(DCMElem& e);

    // Patches the value of the pending group length with the bytes written
    // since it.
    void EndGroup() {
        if (pendingLength_) {
            patchU32(stream_, lengthOffset_, stream_.Queued() - groupStart_, lengthOrder_);
            pendingLength_ = false;
        }
    }

private:
    void WriteItems(DCMElem& e);

    DCMAssociationBase& association_;
    DCMStream& stream_;
    Family family_;
    bool explicit_;
    bool pendingLength_ = false;
    uint16_t pendingGroup_ = 0;
    uint32_t lengthOffset_ = 0;
    uint32_t groupStart_ = 0;
    int lengthOrder_ = kLittleEndian;
};

void LevelWriter::Write(DCMElem& e) {
    DCMStream& s = stream_;
    const bool groupLength = e.element == 0;
    if (groupLength || (pendingLength_ && e.group != pendingGroup_)) {
        EndGroup();
    }
    const bool hasItems = e.hasItems();
    const bool pixelData = e.tag() == kPixelDataTag;
    const uint32_t stored = e.length;
    const bool odd = (stored & 1u) != 0;
    const uint32_t padded = stored + (odd ? 1u : 0u);

    // The VR the explicit header carries. Content with items can only be read
    // back as a sequence (or as fragments for pixel data); a header without VR
    // characters, or a short one for a long value, cannot be read at all.
    VRCode written = e.vr;
    if (explicit_) {
        if (hasItems && !pixelData) {
            written = vr::SQ;
        } else if (hasItems && !isLongFormVR(written)) {
            written = vr::OB;
        } else if (findVR(written) == nullptr || (!isLongFormVR(written) && padded > 0xFFFFu)) {
            // No VR or one outside the table, or a value too long for a 16-bit length.
            written = vr::UN;
        }
    }
    const bool isSQ = (explicit_ ? written : e.vr) == vr::SQ;

    // The 32-bit length the header carries: items always follow an undefined
    // length, whatever the VR, so that a reader finds their end.
    uint32_t length = padded;
    if (hasItems) {
        length = kUndefinedLength;
    } else if (isSQ && family_ == Family::Explicit) {
        length = 0;
    }

    s.WriteU16(e.group);
    s.WriteU16(e.element);
    if (explicit_) {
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
    if (family_ == Family::Implicit) {
        writeBytes = writeBytes && !hasItems;
        pad = pad && !hasItems;
    } else if (family_ == Family::Explicit) {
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
        writeValue(s, e.value(), stored);
    }
    if (pad) {
        // A VR outside the table pads as UN does.
        const VRInfo* info = findVR(explicit_ ? written : e.vr);
        s.WriteU8(info != nullptr ? info->padByte : 0x00);
    }
    if (hasItems) {
        WriteItems(e);
    }
}

void LevelWriter::WriteItems(DCMElem& e) {
    ItemList& items = *e.items();
    if (e.tag() == kPixelDataTag) {
        association_.EncodePixelFragments(items, stream_);
        return;
    }
    for (auto& item : items) {
        writeTagLength(stream_, kItemGroup, kItemElement, kUndefinedLength);
        if (item) {
            if (explicit_) {
                association_.EncodeExplicitContent(item.get(), stream_);
            } else {
                association_.EncodeImplicitContent(item.get(), stream_);
            }
        }
        writeTagLength(stream_, kItemGroup, kItemDelimiter, 0);
    }
    writeTagLength(stream_, kItemGroup, kSequenceDelimiter, 0);
}

// The content encoders: pop, write and destroy every element.
bool encodeContent(DCMAssociationBase& association, DCMElemList* list, DCMStream& stream,
                   Family family) {
    if (list == nullptr) {
        return false;
    }
    LevelWriter writer(association, stream, family, family == Family::Explicit);
    while (std::unique_ptr<DCMElem> e = list->Pop()) {
        if (family == Family::Implicit) {
            refreshVR(association, *e);
        }
        writer.Write(*e);
    }
    return true;
}

}  // namespace

bool DCMAssociationBase::EncodeImplicitContent(DCMElemList* list, DCMStream& stream) {
    return encodeContent(*this, list, stream, Family::Implicit);
}

bool DCMAssociationBase::EncodeExplicitContent(DCMElemList* list, DCMStream& stream) {
    if (list != nullptr) {
        list->setExplicitGroupLengths(true);
    }
    return encodeContent(*this, list, stream, Family::Explicit);
}

bool DCMAssociationBase::EncodeImplicitLE(DCMElemList* list, DCMStream& stream) {
    stream.SetWriteOrder(kLittleEndian);
    return EncodeImplicitContent(list, stream);
}

bool DCMAssociationBase::EncodeExplicitLE(DCMElemList* list, DCMStream& stream) {
    stream.SetWriteOrder(kLittleEndian);
    return EncodeExplicitContent(list, stream);
}

bool DCMAssociationBase::EncodeExplicitBE(DCMElemList* list, DCMStream& stream) {
    stream.SetWriteOrder(kBigEndian);
    return EncodeExplicitContent(list, stream);
}

bool DCMAssociationBase::EncodeDataSet(DCMElemList* list, DCMStream& stream,
                                       TransferSyntaxKind kind) {
    if (list == nullptr) {
        return false;
    }
    stream.SetWriteOrder(ByteOrderOfKind(kind));
    TransferSyntaxKind current = kind;
    std::unique_ptr<DCMElem> pendingSyntax;
    LevelWriter writer(*this, stream, Family::DataSet, IsExplicitKind(current));
    while (std::unique_ptr<DCMElem> e = list->Pop()) {
        refreshVR(*this, *e);
        if (e->group > 2 && pendingSyntax) {
            const std::string_view uid = TransferSyntaxUidFromValue(std::span<const uint8_t>(
                pendingSyntax->value(),
                pendingSyntax->value() != nullptr ? pendingSyntax->length : 0));
            const TransferSyntaxRow* row = FindTransferSyntax(uid);
            // A deflated data set would need compressing, which this encoder does not do.
            if (row == nullptr || row->deflated) {
                return false;
            }
            if (row->kind != current) {
                writer.EndGroup();  // the meta group length keeps the order it was written in
                stream.SetWriteOrder(ByteOrderOfKind(row->kind));
                current = row->kind;
                writer.SetExplicit(IsExplicitKind(current));
            }
            pendingSyntax.reset();
        }
        writer.Write(*e);
        if (e->group == 0x0002 && e->element == 0x0010 && !e->hasItems()) {
            pendingSyntax = std::move(e);
        }
    }
    return true;
}

bool DCMAssociationBase::EncodePixelFragments(ItemList& fragments, DCMStream& stream) {
    for (auto& item : fragments) {
        if (!item) {
            continue;
        }
        while (std::unique_ptr<DCMElem> e = item->Pop()) {
            if (e->group == kItemGroup && e->element == kItemElement) {
                writeTagLength(stream, e->group, e->element, e->length);
                writeValue(stream, e->value(), e->length);
                break;
            }
        }
    }
    writeTagLength(stream, kItemGroup, kSequenceDelimiter, 0);
    return true;
}

}  // namespace dcm
