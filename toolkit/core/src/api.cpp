// The flat toolkit interface. Every function runs inside guard(), so nothing
// throws across it, and checks in a fixed order: readiness (1106), handle
// kinds (1002 list, 1003 element) before any cast, then arguments (2).
// This is the only place where handle objects are made and destroyed.
#include <cstring>
#include <memory>
#include <new>

#include "dcm/core/elem_value.h"
#include "dcm/core/handles.h"
#include "dcm/core/toolkit.h"
#include "dcm/dcm_api.h"

using dcm::DCMElem;
using dcm::DCMElemList;
using dcm::Status;

namespace {

constexpr size_t kMaxNameLength = DCM_NAME_BUFFER_SIZE - 1;

enum class Readiness { Checked, NotChecked };

// The plain element accessors share one shape: the readiness check (all but the tag), the kind
// check that clears the output so a caller ignoring the status reads 0, the null-output check,
// then the field.
template <typename Out, typename Field>
DCMStatus readElemField(DCMHandle* elem, Out* out, Readiness readiness, Field field) {
    return dcm::guard([&] {
        if (readiness == Readiness::Checked && !dcm::isReady()) {
            return Status::DictionaryNotLoaded;
        }
        const DCMElem* e = dcm::elemOf(elem);
        if (e == nullptr) {
            if (out != nullptr) {
                *out = 0;
            }
            return Status::ElemType;
        }
        if (out == nullptr) {
            return Status::DataInput;
        }
        *out = field(*e);
        return Status::Success;
    });
}

}  // namespace

extern "C" {

DCMStatus DCM_SetLookupCallback(DCMLookupCallback callback) {
    return dcm::guard([&] {
        if (callback == nullptr) {
            return Status::DataInput;  // the previous callback stays
        }
        dcm::setRegisteredCallback(callback);
        return Status::Success;
    });
}

DCMStatus DCM_LookupTag(uint32_t tag, char* name, VRCode* vr) {
    return dcm::guard([&] {
        if (!dcm::isReady()) {
            return Status::DictionaryNotLoaded;
        }
        if (vr == nullptr) {
            return Status::DataInput;
        }
        if (name != nullptr) {
            name[0] = '\0';
        }
        if (DCMLookupCallback callback = dcm::registeredCallback()) {
            // The callback writes into a buffer of known size; the caller
            // gets at most 511 characters and the NUL.
            char local[DCM_NAME_BUFFER_SIZE] = {};
            callback(static_cast<int>(tag >> 16), static_cast<int>(tag), vr,
                     name != nullptr ? local : nullptr);
            if (name != nullptr) {
                const size_t length = strnlen(local, kMaxNameLength);
                std::memcpy(name, local, length);
                name[length] = '\0';
            }
            return Status::Success;
        }
        *vr = dcm::toolkitDictionary().Lookup(static_cast<uint16_t>(tag >> 16),
                                              static_cast<uint16_t>(tag & 0xFFFF), name);
        return Status::Success;
    });
}

DCMStatus DCM_GetStatusText(int code, const char** text) {
    if (text != nullptr) {
        *text = dcm::statusText(code);
    }
    return 0;
}

DCMStatus DCM_GetElemTag(DCMHandle* elem, uint32_t* tag) {
    return readElemField(elem, tag, Readiness::NotChecked,
                         [](const DCMElem& e) { return e.tag(); });
}

DCMStatus DCM_GetElemLength(DCMHandle* elem, uint32_t* length) {
    return readElemField(elem, length, Readiness::Checked,
                         [](const DCMElem& e) { return e.length; });
}

DCMStatus DCM_GetElemVR(DCMHandle* elem, VRCode* vr) {
    return readElemField(elem, vr, Readiness::Checked, [](const DCMElem& e) { return e.vr; });
}

DCMStatus DCM_GetElemRaw(DCMHandle* elem, void* buffer, uint32_t* length, int byteOrder,
                         int bigEndianRequest) {
    return dcm::guard([&] {
        if (!dcm::isReady()) {
            return Status::DictionaryNotLoaded;
        }
        const DCMElem* e = dcm::elemOf(elem);
        if (e == nullptr) {
            return Status::ElemType;
        }
        if (length == nullptr) {
            return Status::VRNotMatchValue;
        }
        return dcm::copyRawValue(*e, buffer, *length, byteOrder, bigEndianRequest);
    });
}

DCMStatus DCM_GetElemValueCount(DCMHandle* elem, uint32_t* count) {
    return dcm::guard([&] {
        if (!dcm::isReady()) {
            return Status::DictionaryNotLoaded;
        }
        const DCMElem* e = dcm::elemOf(elem);
        if (e == nullptr) {
            return Status::ElemType;
        }
        if (count == nullptr) {
            return Status::DataInput;
        }
        return dcm::valueCount(*e, *count);
    });
}

DCMStatus DCM_IsElemSQ(DCMHandle* elem, int* isSQ) {
    return dcm::guard([&] {
        if (!dcm::isReady()) {
            return Status::DictionaryNotLoaded;
        }
        const DCMElem* e = dcm::elemOf(elem);
        if (e == nullptr) {
            return Status::ElemType;
        }
        if (isSQ == nullptr) {
            return Status::DataInput;
        }
        *isSQ = e->hasItems() ? 1 : 0;
        return Status::Success;
    });
}

DCMStatus DCM_DestroyElem(DCMHandle* elem) {
    return dcm::guard([&] {
        if (!dcm::isReady()) {
            return Status::DictionaryNotLoaded;
        }
        if (elem == nullptr || elem->kind != DCM_KIND_ELEM) {
            return Status::ElemType;
        }
        delete static_cast<DCMElem*>(elem->object);
        dcm::clearHandle(elem);
        return Status::Success;
    });
}

DCMStatus DCM_GetElemInt(DCMHandle* elem, int32_t* value, int index, int byteOrder,
                         int bigEndianRequest) {
    return dcm::guard([&] {
        if (!dcm::isReady()) {
            return Status::DictionaryNotLoaded;
        }
        const DCMElem* e = dcm::elemOf(elem);
        if (e == nullptr) {
            return Status::ElemType;
        }
        if (value == nullptr) {
            return Status::DataInput;
        }
        return dcm::intValue(*e, *value, index, byteOrder, bigEndianRequest);
    });
}

DCMStatus DCM_GetElemFloat(DCMHandle* elem, double* value, int index, int byteOrder,
                           int bigEndianRequest) {
    return dcm::guard([&] {
        if (!dcm::isReady()) {
            return Status::DictionaryNotLoaded;
        }
        const DCMElem* e = dcm::elemOf(elem);
        if (e == nullptr) {
            return Status::ElemType;
        }
        if (value == nullptr) {
            return Status::DataInput;
        }
        return dcm::floatValue(*e, *value, index, byteOrder, bigEndianRequest);
    });
}

DCMStatus DCM_GetSQCount(DCMHandle* elem, uint32_t* count) {
    return dcm::guard([&] {
        if (!dcm::isReady()) {
            return Status::DictionaryNotLoaded;
        }
        const DCMElem* e = dcm::elemOf(elem);
        if (e == nullptr) {
            return Status::ElemType;
        }
        if (count == nullptr) {
            return Status::DataInput;
        }
        if (!e->hasItems()) {
            return Status::NoSQElem;
        }
        *count = static_cast<uint32_t>(e->items()->size());
        return Status::Success;
    });
}

DCMStatus DCM_GetSQItem(DCMHandle* elem, uint32_t index, DCMHandle* item) {
    return dcm::guard([&] {
        if (!dcm::isReady()) {
            return Status::DictionaryNotLoaded;
        }
        DCMElem* e = dcm::elemOf(elem);
        if (e == nullptr) {
            return Status::ElemType;
        }
        if (item == nullptr) {
            return Status::DataInput;
        }
        if (!dcm::isEmptyHandle(item)) {
            return Status::ElemListType;
        }
        if (!e->hasItems()) {
            return Status::NoSQElem;
        }
        if (index >= e->items()->size()) {
            return Status::ElemListType;
        }
        DCMElemList* list = (*e->items())[index].get();
        if (list == nullptr) {
            item->object = nullptr;
            return Status::NoSQElem;
        }
        // Stays owned by the sequence element.
        item->kind = DCM_KIND_ELEMLIST;
        item->object = list;
        return Status::Success;
    });
}

DCMStatus DCM_CreateElemList(DCMHandle* list) {
    return dcm::guard([&] {
        if (!dcm::isReady()) {
            return Status::DictionaryNotLoaded;
        }
        if (list == nullptr) {
            return Status::DataInput;
        }
        if (list->object != nullptr) {
            return Status::ElemListType;  // handle unchanged
        }
        list->kind = DCM_KIND_ELEMLIST;
        list->object = new (std::nothrow) DCMElemList();
        return list->object != nullptr ? Status::Success : Status::ObjectNotCreated;
    });
}

DCMStatus DCM_DestroyElemList(DCMHandle* list) {
    return dcm::guard([&] {
        if (!dcm::isReady()) {
            return Status::DictionaryNotLoaded;
        }
        if (list == nullptr || list->kind != DCM_KIND_ELEMLIST) {
            return Status::ElemListType;
        }
        delete static_cast<DCMElemList*>(list->object);
        dcm::clearHandle(list);
        return Status::Success;
    });
}

DCMStatus DCM_PushElem(DCMHandle* list, DCMHandle* elem) {
    return dcm::guard([&] {
        if (!dcm::isReady()) {
            return Status::DictionaryNotLoaded;
        }
        DCMElemList* target = dcm::listOf(list);
        if (target == nullptr) {
            return Status::ElemListType;
        }
        DCMElem* e = dcm::elemOf(elem);
        if (e == nullptr) {
            return Status::ElemType;
        }
        // The list takes the element only on success; the handle is left as
        // it was either way (the caller empties it after a successful push).
        std::unique_ptr<DCMElem> owned(e);
        bool pushed = false;
        try {
            pushed = target->Push(owned);
        } catch (...) {
            (void)owned.release();
            throw;
        }
        if (!pushed) {
            (void)owned.release();  // still the caller's
            return Status::ElemPushFailed;
        }
        return Status::Success;
    });
}

DCMStatus DCM_PopElem(DCMHandle* list, DCMHandle* elem) {
    return dcm::guard([&] {
        if (!dcm::isReady()) {
            return Status::DictionaryNotLoaded;
        }
        DCMElemList* source = dcm::listOf(list);
        if (source == nullptr) {
            return Status::ElemListType;
        }
        if (elem == nullptr) {
            return Status::DataInput;
        }
        if (elem->object != nullptr) {
            return Status::ElemType;  // the out kind is not examined
        }
        std::unique_ptr<DCMElem> e = source->Pop();
        if (!e) {
            elem->object = nullptr;
            return Status::NoElemIn;
        }
        dcm::handOutElem(elem, std::move(e));
        return Status::Success;
    });
}

}  // extern "C"
