// The file meta information: BuildFileMetaInformation takes group 0002 out of
// a data set and makes a fresh one for it in a second list; MakeFileMeta makes
// it from values given (the file writer, which leaves the data set as it is).
#include <array>
#include <cstring>
#include <memory>
#include <string>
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

// The text of an AE title without its insignificant spaces; empty when it is
// not a title a file may carry (nothing but spaces, control characters or a
// backslash).
std::string_view aeTitleText(const AETitle& title) noexcept {
    std::string_view text(title.data(), strnlen(title.data(), title.size()));
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\') {
            return {};
        }
    }
    return text;
}

// The value bytes of an element, kept beyond the element's life.
std::string valueOf(const DCMElem* e) {
    if (e == nullptr || e->value() == nullptr) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(e->value()), e->length);
}

// A UID element holding a saved value, or null for none.
std::unique_ptr<DCMElem> savedUID(uint16_t element, const std::string& value) {
    if (value.empty()) {
        return nullptr;
    }
    return makeElem(element, vr::UI, value.data(), static_cast<uint32_t>(value.size()));
}

}  // namespace

bool DCMAssociationBase::MakeFileMeta(const DCMElem* sopClass, const DCMElem* sopInstance,
                                      std::string_view transferSyntax, DCMElemList& meta) {
    if (meta.sealed()) {
        return false;
    }
    ImplementationClassUIDItem classUID;
    FillImplementationClassUID(classUID);
    ImplementationVersionNameItem versionName;
    FillImplementationVersionName(versionName);
    const std::string_view calling = aeTitleText(associationRQ().callingAETitle);

    static constexpr uint8_t kVersion[2] = {0x00, 0x01};
    pushOrDrop(meta, makeElem(0x0001, vr::OB, kVersion, 2));
    if (sopClass != nullptr) {
        pushOrDrop(meta, makeElem(0x0002, vr::UI, sopClass->value(), sopClass->length));
    }
    if (sopInstance != nullptr) {
        pushOrDrop(meta, makeElem(0x0003, vr::UI, sopInstance->value(), sopInstance->length));
    }
    pushOrDrop(meta, makeText(0x0010, vr::UI, transferSyntax));
    pushOrDrop(meta, makeText(0x0012, vr::UI, classUID.uid.view()));
    pushOrDrop(meta, makeText(0x0013, vr::SH, versionName.name.view()));
    // Source AE title: ours when we have one; a file written outside an association has none.
    if (!calling.empty()) {
        pushOrDrop(meta, makeText(0x0016, vr::AE, calling));
    }
    return true;
}

bool DCMAssociationBase::BuildFileMetaInformation(DCMElemList& dataSet, DCMElemList& meta,
                                                  TransferSyntaxCode code) {
    // A code without a UID, or a meta list that is being drained, changes nothing.
    const char* transferSyntax = uidOfCode(code);
    if (transferSyntax == nullptr || meta.sealed()) {
        return false;
    }
    // The media storage SOP class and instance the data set had (a DICOMDIR
    // names them only there), for a data set without (0008,0016) or (0008,0018).
    const std::string oldClassValue = valueOf(dataSet.FindElem(0x0002, 0x0002));
    const std::string oldInstanceValue = valueOf(dataSet.FindElem(0x0002, 0x0003));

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
    const std::unique_ptr<DCMElem> savedClass = savedUID(0x0002, oldClassValue);
    const std::unique_ptr<DCMElem> savedInstance = savedUID(0x0003, oldInstanceValue);
    const DCMElem* sopClass = dataSet.FindElem(0x0008, 0x0016);
    const DCMElem* sopInstance = dataSet.FindElem(0x0008, 0x0018);
    return MakeFileMeta(sopClass != nullptr ? sopClass : savedClass.get(),
                        sopInstance != nullptr ? sopInstance : savedInstance.get(), transferSyntax,
                        meta);
}

}  // namespace dcm
