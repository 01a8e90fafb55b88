#include "dcm/core/elem.h"

#include <cstring>
#include <new>

#include "dcm/core/elem_list.h"

namespace dcm {

// An element is one allocation of 48 bytes with its small value inside.
static_assert(sizeof(DCMElem) <= 40);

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
        if (length <= kInlineValue) {
            value_ = inline_;
            storage_ = Storage::Inline;
        } else {
            value_ = new uint8_t[length]();
            storage_ = Storage::Owned;
        }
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
    clearValue();
}

uint8_t* DCMElem::allocateValue(uint32_t n) {
    if (n <= kInlineValue) {
        clearValue();
        value_ = inline_;
        storage_ = Storage::Inline;
    } else {
        auto* bytes = new uint8_t[n];
        clearValue();
        value_ = bytes;
        storage_ = Storage::Owned;
    }
    return value_;
}

void DCMElem::setOwnedValue(std::unique_ptr<uint8_t[]> bytes) noexcept {
    clearValue();
    value_ = bytes.release();
    storage_ = value_ != nullptr ? Storage::Owned : Storage::None;
}

void DCMElem::setBorrowedValue(uint8_t* bytes) noexcept {
    clearValue();
    value_ = bytes;
    storage_ = value_ != nullptr ? Storage::Borrowed : Storage::None;
}

std::unique_ptr<uint8_t[]> DCMElem::releaseValue() noexcept {
    std::unique_ptr<uint8_t[]> out;
    if (storage_ == Storage::Owned) {
        out.reset(value_);
    } else if (storage_ == Storage::Inline) {
        out.reset(new (std::nothrow) uint8_t[kInlineValue]);
        if (out) {
            std::memcpy(out.get(), inline_, kInlineValue);
        }
    }
    value_ = nullptr;
    storage_ = Storage::None;
    return out;
}

void DCMElem::clearValue() noexcept {
    if (storage_ == Storage::Owned) {
        delete[] value_;
    }
    value_ = nullptr;
    storage_ = Storage::None;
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
