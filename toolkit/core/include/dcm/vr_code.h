// A VR code is its two letters in 16 bits, the first in the high byte.
#pragma once

#include "dcm/dcm_api.h"

namespace dcm {

[[nodiscard]] constexpr VRCode DCMMakeVRCode(char first, char second) noexcept {
    return static_cast<VRCode>((static_cast<unsigned char>(first) << 8) |
                               static_cast<unsigned char>(second));
}

// Splits a code back into its characters: first is the high byte.
constexpr void DCMSplitVRCode(VRCode code, char& first, char& second) noexcept {
    first = static_cast<char>(static_cast<unsigned char>(code >> 8));
    second = static_cast<char>(static_cast<unsigned char>(code & 0xFF));
}

}  // namespace dcm
