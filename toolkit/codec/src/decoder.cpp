// The data-set decoder's virtual operations: a raw data set in a byte stream becomes an element
// list.
//
// Values are stored exactly as they stand in the stream, in its byte order: the decoder never
// swaps, pads or trims value bytes. Sequence items become element lists attached to their
// sequence element; encapsulated pixel data becomes one item per fragment.
//
// The outermost operation of a call runs a DecodeSession (decode_session.h), which does the
// reading; nested content reaches the session again through these operations, so that a derived
// class can replace any one of them. The first problem met, or the end of data that stop early,
// is left in LastDecodeError().
#include "dcm/codec/association.h"
#include "dcm/core/toolkit.h"

#include "decode_session.h"

namespace dcm {

void DCMAssociationBase::LookupVR(DCMElem& elem) const {
    if (DCMLookupCallback callback = registeredCallback()) {
        callback(elem.group, elem.element, &elem.vr, nullptr);
    } else if (dictionary_ != nullptr) {
        dictionary_->SetElemVR(elem);
    }
}

bool DCMAssociationBase::DecodeDataSet(DCMStream& stream, DCMElemList* list,
                                       TransferSyntaxKind kind) {
    DecodeScope scope(*this);
    return scope->DataSet(stream, list, kind);
}

bool DCMAssociationBase::DecodeImplicitContent(DCMStream& stream, DCMElemList* list) {
    DecodeScope scope(*this);
    return scope->Content(stream, list, false);
}

bool DCMAssociationBase::DecodeExplicitContent(DCMStream& stream, DCMElemList* list) {
    DecodeScope scope(*this);
    return scope->Content(stream, list, true);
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
    DecodeScope scope(*this);
    return scope->PixelFragments(stream, list);
}

}  // namespace dcm
