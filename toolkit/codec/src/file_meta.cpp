// BuildFileMetaInformation: takes group 0002 out of a data set and makes a
// fresh file meta information for it in a second list.
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "dcm/codec/association.h"
#include "dcm/core/vr.h"

namespace dcm {

namespace {

// The transfer-syntax UID written for each code of a file to be written.
const char* uidOfCode(TransferSyntaxCode code) noexcept {
    static constexpr std::array<const char*, 11> kUIDs = {
        "1.2.840.10008.1.2",      "1.2.840.10008.1.2",      "1.2.840.10008.1.2.1",
        "1.2.840.10008.1.2.2",    "1.2.840.10008.1.2.5",    "1.2.840.10008.1.2.4.50",
        "1.2.840.10008.1.2.4.51", "1.2.840.10008.1.2.4.53", "1.2.840.10008.1.2.4.55",
        "1.2.840.10008.1.2.4.57", "1.2.840.10008.1.2.4.70",
    };
    if (code < 2 || code > 12) {
        return nullptr;
    }
    return kUIDs[static_cast<size_t>(code - 2)];
}

// A new element holding a copy of bytes; an odd length is rounded up with a zero byte.
std::unique_ptr<DCMElem> makeElem(uint16_t element, VRCode vrCode, const void* bytes,
                                  uint32_t length) {
    auto e = std::make_unique<DCMElem>(0x0002, element, length, true);
    if (length != 0 && bytes != nullptr) {
        std::memcpy(e->value(), bytes, length);
    }
    e->vr = vrCode;
    return e;
}

std::unique_ptr<DCMElem> makeText(uint16_t element, VRCode vrCode, std::string_view text) {
    return makeElem(element, vrCode, text.data(), static_cast<uint32_t>(text.size()));
}

void pushOrDrop(DCMElemList& list, std::unique_ptr<DCMElem> e) {
    // A list that was just drained always takes elements; a refused one is destroyed.
    (void)list.Push(e);
}

}  // namespace

bool DCMAssociationBase::BuildFileMetaInformation(DCMElemList& dataSet, DCMElemList& meta,
                                                  TransferSyntaxCode code) {
    // A code without a UID, or a meta list that is being drained, changes nothing.
    const char* transferSyntax = uidOfCode(code);
    if (transferSyntax == nullptr || meta.sealed()) {
        return false;
    }

    ImplementationClassUIDItem classUID;
    FillImplementationClassUID(classUID);
    ImplementationVersionNameItem versionName;
    FillImplementationVersionName(versionName);
    const AETitle& calling = associationRQ().callingAETitle;
    const std::string_view callingText(calling.data(), strnlen(calling.data(), calling.size()));

    // Take group 0002 out: drain the data set into a temporary list and back.
    {
        DCMElemList kept;
        while (std::unique_ptr<DCMElem> e = dataSet.Pop()) {
            if (e->group != 0x0002) {
                pushOrDrop(kept, std::move(e));
            }
        }
        while (std::unique_ptr<DCMElem> e = kept.Pop()) {
            pushOrDrop(dataSet, std::move(e));
        }
    }

    static constexpr uint8_t kVersion[2] = {0x00, 0x01};
    pushOrDrop(meta, makeElem(0x0001, vr::OB, kVersion, 2));
    if (const DCMElem* sopClass = dataSet.FindElem(0x0008, 0x0016)) {
        pushOrDrop(meta, makeElem(0x0002, vr::UI, sopClass->value(), sopClass->length));
    }
    if (const DCMElem* sopInstance = dataSet.FindElem(0x0008, 0x0018)) {
        pushOrDrop(meta, makeElem(0x0003, vr::UI, sopInstance->value(), sopInstance->length));
    }
    pushOrDrop(meta, makeText(0x0010, vr::UI, transferSyntax));
    pushOrDrop(meta, makeText(0x0012, vr::UI, classUID.uid.view()));
    pushOrDrop(meta, makeText(0x0013, vr::SH, versionName.name.view()));
    pushOrDrop(meta, makeText(0x0016, vr::AE, callingText));
    return true;
}

}  // namespace dcm
