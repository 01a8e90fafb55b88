// YCbCr to RGB for frames stored as YBR_FULL (and 4:2:2, already expanded) or
// YBR_PARTIAL, at the frame's own precision.
#pragma once

#include <cstdint>
#include <span>

#include "imaging/image.h"

namespace tarvex::imaging {

// True for the models whose samples are YCbCr until converted.
[[nodiscard]] bool isYbrModel(ColorModel color) noexcept;

// Converts interleaved Y Cb Cr samples of `bits` bits into R G B in place.
void ybrToRgb(std::span<int32_t> samples, ColorModel color, uint16_t bits) noexcept;

}  // namespace tarvex::imaging
