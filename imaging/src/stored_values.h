// Stored values from the bits a sample occupies: Bits Stored masking and sign
// extension (Pixel Representation 1).
#pragma once

#include <cstdint>
#include <span>

namespace tarvex::imaging {

class StoredValueMask {
public:
    // shift: bits below the stored value (High Bit + 1 - Bits Stored for native data).
    StoredValueMask(uint16_t bitsStored, bool signedPixels, uint16_t shift = 0) noexcept
        : m_shift(shift),
          m_mask(bitsStored >= 32 ? ~uint32_t{0} : (uint32_t{1} << bitsStored) - 1),
          m_sign(signedPixels && bitsStored < 32 ? uint32_t{1} << (bitsStored - 1) : 0) {}

    [[nodiscard]] int32_t operator()(uint32_t raw) const noexcept {
        uint32_t value = (raw >> m_shift) & m_mask;
        if (m_sign != 0 && (value & m_sign) != 0) {
            value |= ~m_mask;
        }
        return static_cast<int32_t>(value);
    }

    // In place, over values a codec delivered (their bit patterns are taken as unsigned).
    void apply(std::span<int32_t> values) const noexcept {
        for (int32_t& value : values) {
            value = (*this)(static_cast<uint32_t>(value));
        }
    }

private:
    uint16_t m_shift;
    uint32_t m_mask;
    uint32_t m_sign;
};

}  // namespace tarvex::imaging
