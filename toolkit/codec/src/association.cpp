#include "dcm/codec/association.h"

namespace dcm {

DCMAssociationBase::DCMAssociationBase() {
    // Upper-layer PDUs are big endian.
    SetReadOrder(kBigEndian);
    SetWriteOrder(kBigEndian);
}

DCMAssociationBase::~DCMAssociationBase() {
    if (socket_.IsConnected()) {
        ReleaseOnDestroy();
    }
    abstractSyntaxes_.clear();
    acceptedContexts_.clear();
    (void)SetDictionary(nullptr, false);
    // The members go in reverse order of construction: socket, lists, parts, then the stream.
}

bool DCMAssociationBase::SetDictionary(DCMDict* dictionary, bool owned) noexcept {
    if (ownedDictionary_.get() != dictionary) {
        ownedDictionary_.reset(owned ? dictionary : nullptr);
    } else if (!owned) {
        (void)ownedDictionary_.release();  // the same object, now lent by its caller
    }
    dictionary_ = dictionary;
    return true;
}

DCMAssociation::DCMAssociation() {
    associationRQ().contexts.clear();
}

DCMAssociation::~DCMAssociation() = default;

}  // namespace dcm
