// DCM_WriteFile: the flat entry point of the file writer. It builds one
// association for the call (its dictionary is the toolkit's, for the VR
// refresh) and leaves the list as it was.
#include "dcm/codec/association.h"
#include "dcm/core/handles.h"
#include "dcm/core/toolkit.h"
#include "dcm/dcm_api.h"

extern "C" DCMStatus DCM_WriteFile(const char* path, DCMHandle* list,
                                   const char* transferSyntaxUid) {
    return dcm::guard([&]() -> DCMStatus {
        if (!dcm::isReady()) {
            return dcm::toInt(dcm::Status::DictionaryNotLoaded);
        }
        dcm::DCMElemList* elements = dcm::listOf(list);
        if (elements == nullptr) {
            return dcm::toInt(dcm::Status::ElemListType);
        }
        if (path == nullptr || path[0] == '\0' || transferSyntaxUid == nullptr) {
            return dcm::toInt(dcm::Status::DataInput);
        }
        dcm::DCMAssociation association;
        (void)association.SetDictionary(&dcm::toolkitDictionary(), false);
        return dcm::toInt(association.WriteFile(path, *elements, transferSyntaxUid));
    });
}
