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
#include <memory>
#include <span>

#include "dcm/codec/association.h"
#include "level_writer.h"

namespace dcm {

namespace {

using encoding::Family;
using encoding::LevelOptions;
using encoding::LevelWriter;
using encoding::VRContext;
using encoding::writeTagLength;
using encoding::writeValue;

constexpr uint16_t kItemGroup = 0xFFFE;
constexpr uint16_t kItemElement = 0xE000;
constexpr uint16_t kSequenceDelimiter = 0xE0DD;

// The content encoders: pop, write and destroy every element. Only the
// implicit one refreshes VRs.
bool encodeContent(DCMAssociationBase& association, DCMElemList* list, DCMStream& stream,
                   Family family) {
    if (list == nullptr) {
        return false;
    }
    LevelOptions options;
    options.family = family;
    options.explicitVR = family == Family::Explicit;
    options.refresh = family == Family::Implicit;
    LevelWriter writer(association, stream, options,
                       VRContext::Of(*list, encoding::EnclosingContext()));
    writer.WriteAll(*list);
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
    LevelOptions options;
    options.family = Family::DataSet;
    options.explicitVR = IsExplicitKind(current);
    options.refresh = true;
    LevelWriter writer(*this, stream, options, VRContext::Of(*list, nullptr));
    while (std::unique_ptr<DCMElem> e = list->Pop()) {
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
