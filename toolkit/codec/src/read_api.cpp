// DCM_ReadFile and DCM_ReadMemory: the flat entry points of the file reader. Each builds one
// association for the call, lends it the toolkit dictionary and destroys it whatever the outcome.
#include "dcm/codec/association.h"
#include "dcm/core/handles.h"
#include "dcm/core/toolkit.h"
#include "dcm/dcm_api.h"

namespace {

template <typename Read>
DCMStatus ReadInto(DCMHandle* list, Read&& read) {
    dcm::DCMAssociation association;
    (void)association.SetDictionary(&dcm::toolkitDictionary(), false);
    std::unique_ptr<dcm::DCMElemList> result = read(association);
    if (!result) {
        return dcm::toInt(dcm::Status::NoDicomFile);
    }
    dcm::handOutList(list, std::move(result));
    return dcm::toInt(dcm::Status::Success);
}

}  // namespace

extern "C" DCMStatus DCM_ReadFile(const char* path, DCMHandle* list) {
    return dcm::guard([&]() -> DCMStatus {
        if (!dcm::isReady()) {
            return dcm::toInt(dcm::Status::DictionaryNotLoaded);
        }
        if (list == nullptr) {
            return dcm::toInt(dcm::Status::DataInput);
        }
        if (list->object != nullptr) {
            return dcm::toInt(dcm::Status::ElemListType);
        }
        if (path == nullptr || path[0] == '\0') {
            return dcm::toInt(dcm::Status::DataInput);
        }
        return ReadInto(list, [&](dcm::DCMAssociation& a) { return a.ReadFile(path); });
    });
}

extern "C" DCMStatus DCM_ReadMemory(const void* data, uint32_t size, DCMHandle* list) {
    return dcm::guard([&]() -> DCMStatus {
        if (!dcm::isReady()) {
            return dcm::toInt(dcm::Status::DictionaryNotLoaded);
        }
        if (list == nullptr) {
            return dcm::toInt(dcm::Status::DataInput);
        }
        if (list->object != nullptr) {
            return dcm::toInt(dcm::Status::ElemListType);
        }
        if (data == nullptr) {
            return dcm::toInt(dcm::Status::DataInput);
        }
        const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data), size);
        return ReadInto(list, [&](dcm::DCMAssociation& a) { return a.ReadMemory(bytes); });
    });
}
