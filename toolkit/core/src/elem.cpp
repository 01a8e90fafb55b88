#include "dcm/core/elem.h"

#include <new>

#include "dcm/core/elem_list.h"

namespace dcm {
namespace {

uint32_t evenLength(uint32_t length) noexcept {
    if (length == kUndefinedLength || length % 2 == 0) {
        return length;
    }
    return length + 1;
}

}  // namespace

DCMElem::DCMElem(uint16_t g, uint16_t e, uint32_t requested, bool allocate)
    : group(g), element(e), length(evenLength(requested)) {
    if (allocate && length != kUndefinedLength) {
        // Zero-filled, so the byte added to an odd length is 0.
        owned_ = std::make_unique<uint8_t[]>(length);
        value_ = owned_.get();
    }
}

std::unique_ptr<DCMElem> DCMElem::Create(uint16_t g, uint16_t e, uint32_t requested,
                                         bool allocate) noexcept {
    if (allocate && requested == kUndefinedLength) {
        return nullptr;
    }
    try {
        return std::make_unique<DCMElem>(g, e, requested, allocate);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

DCMElem::~DCMElem() {
    clearItems();
}

void DCMElem::setOwnedValue(std::unique_ptr<uint8_t[]> bytes) noexcept {
    owned_ = std::move(bytes);
    value_ = owned_.get();
}

void DCMElem::setBorrowedValue(uint8_t* bytes) noexcept {
    owned_.reset();
    value_ = bytes;
}

std::unique_ptr<uint8_t[]> DCMElem::releaseValue() noexcept {
    value_ = nullptr;
    return std::move(owned_);
}

void DCMElem::clearValue() noexcept {
    owned_.reset();
    value_ = nullptr;
}

ItemList& DCMElem::ensureItems() {
    if (!items_) {
        items_ = std::make_unique<ItemList>();
    }
    return *items_;
}

void DCMElem::clearItems() noexcept {
    if (!items_) {
        return;
    }
    for (auto& item : *items_) {
        item.reset();
    }
    items_.reset();
}

}  // namespace dcm
