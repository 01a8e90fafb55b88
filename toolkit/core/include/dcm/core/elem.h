// One data element: tag, VR, value bytes and, for sequences and encapsulated
// pixel data, the item lists it owns.
//
// Value bytes are kept exactly as they stood in the data (no terminator, no
// byte swap); the element remembers which byte order that was, so that an
// encoder writing the other order can convert them, while the accessors in
// elem_value.h are told the byte order by their caller. An element holds a
// sequence exactly when it has an item list, whatever its VR.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dcm/dcm_api.h"

namespace dcm {

class DCMElemList;

// The items of a sequence element, in order; the element owns them.
using ItemList = std::vector<std::unique_ptr<DCMElemList>>;

inline constexpr uint32_t kUndefinedLength = 0xFFFFFFFFu;

class DCMElem {
public:
    // Values up to this many bytes are kept inside the element: most values
    // of a report (codes, flags, numbers, group lengths) need no allocation.
    static constexpr uint32_t kInlineValue = 12;

    // Stored length = requested length rounded up to even (the undefined
    // length 0xFFFFFFFF is kept as it is). With allocate, a zeroed value of
    // the stored length is made. Throws std::bad_alloc.
    DCMElem(uint16_t group, uint16_t element, uint32_t length, bool allocate);
    // Non-throwing form of the constructor: nullptr when memory runs out, or
    // when allocate is asked for the undefined length.
    [[nodiscard]] static std::unique_ptr<DCMElem> Create(uint16_t group, uint16_t element,
                                                         uint32_t length, bool allocate) noexcept;
    ~DCMElem();

    DCMElem(const DCMElem&) = delete;
    DCMElem& operator=(const DCMElem&) = delete;

    uint16_t group = 0;
    uint16_t element = 0;  // 0 marks a group length
    uint32_t length = 0;   // value length in bytes
    VRCode vr = 0;         // 0 until set

    [[nodiscard]] uint32_t tag() const noexcept {
        return (static_cast<uint32_t>(group) << 16) | element;
    }

    // The byte order the value bytes stand in: set by the decoder from the
    // data; elements made in memory hold little-endian values.
    [[nodiscard]] bool valueBigEndian() const noexcept { return bigEndian_; }
    void setValueBigEndian(bool big) noexcept { bigEndian_ = big; }
    // true when the VR was looked up in a dictionary (implicit VR data) rather
    // than read from the data or set by whoever made the element.
    [[nodiscard]] bool vrFromDictionary() const noexcept { return vrFromDictionary_; }
    void setVRFromDictionary(bool looked) noexcept { vrFromDictionary_ = looked; }

    // The value bytes or nullptr. The length field says how many are valid.
    [[nodiscard]] uint8_t* value() noexcept { return value_; }
    [[nodiscard]] const uint8_t* value() const noexcept { return value_; }
    [[nodiscard]] bool ownsValue() const noexcept {
        return storage_ == Storage::Owned || storage_ == Storage::Inline;
    }

    // Replaces the value by n bytes the element owns, not initialised (inside
    // the element when small); the length field is not changed. Throws
    // std::bad_alloc (the element is unchanged then).
    uint8_t* allocateValue(uint32_t n);
    // Takes ownership of bytes (nullptr allowed); the length field is not changed.
    void setOwnedValue(std::unique_ptr<uint8_t[]> bytes) noexcept;
    // Points at bytes that someone else keeps alive longer than the element.
    void setBorrowedValue(uint8_t* bytes) noexcept;
    // Hands the owned value out (nullptr when borrowed or none, or when a
    // value kept inside cannot be copied out); the element is left without a
    // value.
    [[nodiscard]] std::unique_ptr<uint8_t[]> releaseValue() noexcept;
    // Frees an owned value and leaves none.
    void clearValue() noexcept;

    // The item lists, or nullptr when the element holds no sequence.
    [[nodiscard]] ItemList* items() noexcept { return items_.get(); }
    [[nodiscard]] const ItemList* items() const noexcept { return items_.get(); }
    [[nodiscard]] bool hasItems() const noexcept { return items_ != nullptr; }
    // Gives the element an empty item list when it has none. Throws std::bad_alloc.
    ItemList& ensureItems();
    // Destroys every item list in order, then the item list itself.
    void clearItems() noexcept;

private:
    enum class Storage : uint8_t { None, Owned, Inline, Borrowed };

    Storage storage_ = Storage::None;
    bool bigEndian_ : 1 = false;
    bool vrFromDictionary_ : 1 = false;
    uint8_t inline_[kInlineValue] = {};  // with the fields above, fills the bytes before value_
    uint8_t* value_ = nullptr;
    std::unique_ptr<ItemList> items_;
};

}  // namespace dcm
