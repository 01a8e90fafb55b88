// The facts of the wire format the outputs need beyond the data set view:
// which VRs hold text in the Specific Character Set and how that text splits,
// and the unit in which a binary value changes byte order.
#pragma once

#include <cstdint>

#include "dcm/dcm_api.h"
#include "dicomtext/charset.h"

namespace exportconv {

[[nodiscard]] bool usesCharacterSet(VRCode vr) noexcept;
// Where a value of the VR goes back to the initial character set: person
// names at "^", "=" and "\", single-valued texts only at control characters,
// the others at "\".
[[nodiscard]] dicomtext::TextKind textKindOf(VRCode vr) noexcept;
// Bytes per unit when the value changes byte order; 0 or 1: never changes.
[[nodiscard]] uint8_t swapUnit(VRCode vr) noexcept;

}  // namespace exportconv
