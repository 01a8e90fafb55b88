// Builds byte sequences for tests: numbers in either byte order and text.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "dcm/core/elem.h"

namespace testing_bytes {

class Bytes {
public:
    Bytes& u8(uint8_t v) {
        data_.push_back(v);
        return *this;
    }
    Bytes& u16le(uint16_t v) {
        return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8));
    }
    Bytes& u16be(uint16_t v) {
        return u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v));
    }
    Bytes& u32le(uint32_t v) {
        return u16le(static_cast<uint16_t>(v)).u16le(static_cast<uint16_t>(v >> 16));
    }
    Bytes& u32be(uint32_t v) {
        return u16be(static_cast<uint16_t>(v >> 16)).u16be(static_cast<uint16_t>(v));
    }
    Bytes& text(std::string_view s) {
        data_.insert(data_.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& fill(size_t n, uint8_t v) {
        data_.insert(data_.end(), n, v);
        return *this;
    }
    [[nodiscard]] const std::vector<uint8_t>& vec() const { return data_; }
    [[nodiscard]] size_t size() const { return data_.size(); }

private:
    std::vector<uint8_t> data_;
};

// An element holding exactly these value bytes (its length is their count,
// even when odd, as decoded elements keep it).
inline std::unique_ptr<dcm::DCMElem> makeElem(uint16_t group, uint16_t element, VRCode vr,
                                              const std::vector<uint8_t>& value) {
    auto e = std::make_unique<dcm::DCMElem>(group, element, 0, false);
    auto bytes = std::make_unique<uint8_t[]>(value.size() + 1);
    for (size_t i = 0; i < value.size(); ++i) {
        bytes[i] = value[i];
    }
    e->setOwnedValue(std::move(bytes));
    e->length = static_cast<uint32_t>(value.size());
    e->vr = vr;
    return e;
}

inline std::unique_ptr<dcm::DCMElem> makeTextElem(uint16_t group, uint16_t element, VRCode vr,
                                                  std::string_view text) {
    return makeElem(group, element, vr, Bytes().text(text).vec());
}

}  // namespace testing_bytes
