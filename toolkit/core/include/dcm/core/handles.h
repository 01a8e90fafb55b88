// Helpers for the flat interface: the exception barrier and the handle
// conversions. Handle kinds are checked before any cast.
#pragma once

#include <exception>
#include <memory>
#include <new>

#include "dcm/core/elem.h"
#include "dcm/core/elem_list.h"
#include "dcm/core/status.h"
#include "dcm/dcm_api.h"

namespace dcm {

// Runs body (returning Status or DCMStatus) and maps exceptions to statuses:
// std::bad_alloc -> 3, anything else -> 1. Nothing escapes.
template <typename Body>
[[nodiscard]] DCMStatus guard(Body&& body) noexcept {
    try {
        return static_cast<DCMStatus>(body());
    } catch (const std::bad_alloc&) {
        return toInt(Status::OutOfMemory);
    } catch (...) {
        return toInt(Status::Unexpected);
    }
}

// The element of a handle of kind 3 with an object, else nullptr.
[[nodiscard]] inline DCMElem* elemOf(const DCMHandle* h) noexcept {
    if (h == nullptr || h->kind != DCM_KIND_ELEM || h->object == nullptr) {
        return nullptr;
    }
    return static_cast<DCMElem*>(h->object);
}

// The list of a handle of kind 2 with an object, else nullptr.
[[nodiscard]] inline DCMElemList* listOf(const DCMHandle* h) noexcept {
    if (h == nullptr || h->kind != DCM_KIND_ELEMLIST || h->object == nullptr) {
        return nullptr;
    }
    return static_cast<DCMElemList*>(h->object);
}

// An empty handle: {0, null}.
[[nodiscard]] inline bool isEmptyHandle(const DCMHandle* h) noexcept {
    return h->kind == DCM_KIND_NONE && h->object == nullptr;
}

inline void clearHandle(DCMHandle* h) noexcept {
    h->kind = DCM_KIND_NONE;
    h->object = nullptr;
}

// Hands a list out through a handle; the caller owns it until
// DCM_DestroyElemList.
inline void handOutList(DCMHandle* out, std::unique_ptr<DCMElemList> list) noexcept {
    out->kind = DCM_KIND_ELEMLIST;
    out->object = list.release();
}

// Hands an element out through a handle; the caller owns it.
inline void handOutElem(DCMHandle* out, std::unique_ptr<DCMElem> elem) noexcept {
    out->kind = DCM_KIND_ELEM;
    out->object = elem.release();
}

// Takes back ownership of the object of a kind-2 handle and empties it.
[[nodiscard]] inline std::unique_ptr<DCMElemList> adoptList(DCMHandle* h) noexcept {
    std::unique_ptr<DCMElemList> list(listOf(h));
    clearHandle(h);
    return list;
}

// Takes back ownership of the object of a kind-3 handle and empties it.
[[nodiscard]] inline std::unique_ptr<DCMElem> adoptElem(DCMHandle* h) noexcept {
    std::unique_ptr<DCMElem> elem(elemOf(h));
    clearHandle(h);
    return elem;
}

}  // namespace dcm
