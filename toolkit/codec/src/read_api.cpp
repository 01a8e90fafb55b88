// DCM_ReadFile, DCM_ReadMemory and DCM_GetLastReadError: the flat entry points of the file
// reader. Each read builds one association for the call, lends it the toolkit dictionary and
// destroys it whatever the outcome; what stopped the read is kept per thread.
#include <algorithm>
#include <cstring>
#include <string>

#include "dcm/codec/association.h"
#include "dcm/codec/decode_error.h"
#include "dcm/core/handles.h"
#include "dcm/core/toolkit.h"
#include "dcm/dcm_api.h"

namespace {

// The last read of this thread: readers on several threads never see each other's.
thread_local DCMReadError lastReadError{};

void Remember(DCMStatus status, const dcm::DecodeError* error) {
    DCMReadError& out = lastReadError;
    out = DCMReadError{};
    out.status = status;
    if (error == nullptr || !error->failed()) {
        return;
    }
    out.hasTag = error->hasTag ? 1 : 0;
    out.tag = error->tag;
    out.inflated = error->inflated ? 1 : 0;
    out.offset = error->offset;
    out.declared = error->declared;
    out.available = error->available;
    out.depth = static_cast<uint32_t>(error->path.size());
    const std::size_t kept = std::min<std::size_t>(error->path.size(), DCM_READ_ERROR_PATH_MAX);
    for (std::size_t i = 0; i < kept; ++i) {
        out.path[i] = {error->path[i].tag, error->path[i].item};
    }
    const std::string text = dcm::DescribeDecodeError(*error);
    const std::size_t n = std::min(text.size(), sizeof out.text - 1);
    std::memcpy(out.text, text.data(), n);
    out.text[n] = '\0';
}

// A check failed before anything was read.
DCMStatus Refused(dcm::Status status) {
    Remember(dcm::toInt(status), nullptr);
    return dcm::toInt(status);
}

template <typename Read>
DCMStatus ReadInto(DCMHandle* list, Read&& read) {
    dcm::DCMAssociation association;
    (void)association.SetDictionary(&dcm::toolkitDictionary(), false);
    std::unique_ptr<dcm::DCMElemList> result = read(association);
    const dcm::DecodeError& error = association.LastDecodeError();
    // A read that gives nothing keeps the reader's one status for it.
    const dcm::Status status = !result              ? dcm::Status::NoDicomFile
                               : error.incomplete() ? dcm::Status::FileIncomplete
                                                    : dcm::Status::Success;
    Remember(dcm::toInt(status), &error);
    if (result) {
        dcm::handOutList(list, std::move(result));
    }
    return dcm::toInt(status);
}

// The checks both readers make, in their order; Success when the read may go ahead.
dcm::Status CheckRead(DCMHandle* list) {
    if (!dcm::isReady()) {
        return dcm::Status::DictionaryNotLoaded;
    }
    if (list == nullptr) {
        return dcm::Status::DataInput;
    }
    if (list->object != nullptr) {
        return dcm::Status::ElemListType;
    }
    return dcm::Status::Success;
}

}  // namespace

extern "C" DCMStatus DCM_ReadFile(const char* path, DCMHandle* list) {
    return dcm::guard([&]() -> DCMStatus {
        if (const dcm::Status checked = CheckRead(list); checked != dcm::Status::Success) {
            return Refused(checked);
        }
        if (path == nullptr || path[0] == '\0') {
            return Refused(dcm::Status::DataInput);
        }
        return ReadInto(list, [&](dcm::DCMAssociation& a) { return a.ReadFile(path); });
    });
}

extern "C" DCMStatus DCM_ReadMemory(const void* data, uint32_t size, DCMHandle* list) {
    return dcm::guard([&]() -> DCMStatus {
        if (const dcm::Status checked = CheckRead(list); checked != dcm::Status::Success) {
            return Refused(checked);
        }
        if (data == nullptr) {
            return Refused(dcm::Status::DataInput);
        }
        const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data), size);
        return ReadInto(list, [&](dcm::DCMAssociation& a) { return a.ReadMemory(bytes); });
    });
}

extern "C" DCMStatus DCM_GetLastReadError(DCMReadError* error) {
    if (error == nullptr) {
        return dcm::toInt(dcm::Status::DataInput);
    }
    *error = lastReadError;
    return dcm::toInt(dcm::Status::Success);
}
