/*
 * Converts interleaved YCbCr samples to RGB in place at the frame's own bit depth. The 8-bit
 * formula's offsets and limits are scaled by powers of two, and YBR_PARTIAL's narrow luma and
 * chroma ranges are stretched back to full range before conversion.
 */
#include "color.h"

#include <algorithm>
#include <cmath>

namespace tarvex::imaging {

bool isYbrModel(ColorModel color) noexcept {
    switch (color) {
        case ColorModel::YbrFull:
        case ColorModel::YbrFull422:
        case ColorModel::YbrPartial422:
        case ColorModel::YbrPartial420:
            return true;
        default:
            return false;
    }
}

void ybrToRgb(std::span<int32_t> samples, ColorModel color, uint16_t bits) noexcept {
    const bool partial = color == ColorModel::YbrPartial422 || color == ColorModel::YbrPartial420;
    // Example for 12 bits: scale 16, half (the chroma zero point) 2048, top 4095. For 8 bits: 1,
    // 128, 255.
    const double scale = std::ldexp(1.0, bits - 8);  // 1 for 8-bit data
    const double half = std::ldexp(1.0, bits - 1);
    const double top = std::ldexp(1.0, bits) - 1;
    // Full range (JFIF) and the narrow range of YBR_PARTIAL (luma 16..235, chroma 16..240).
    const double yGain = partial ? 255.0 / 219.0 : 1.0;
    // The partial-range luma floor of 16 is an 8-bit value, so it grows with the precision, to 256
    // at 12 bits.
    const double yOffset = partial ? 16.0 * scale : 0.0;
    const double cGain = partial ? 255.0 / 224.0 : 1.0;
    // Works on whole triples only; a trailing sample or two that make no triple are left as they
    // are.
    for (std::size_t i = 0; i + 2 < samples.size(); i += 3) {
        const double y = (samples[i] - yOffset) * yGain;
        const double cb = (samples[i + 1] - half) * cGain;
        const double cr = (samples[i + 2] - half) * cGain;
        const double r = y + 1.402 * cr;
        const double g = y - 0.344136 * cb - 0.714136 * cr;
        const double b = y + 1.772 * cb;
        // Results outside 0..top saturate before rounding. Example, 8-bit full range: Y 128, Cb
        // 128, Cr 255 gives r = 128 + 1.402 * 127 = 306.05, which is clamped to 255.
        samples[i] = static_cast<int32_t>(std::lround(std::clamp(r, 0.0, top)));
        samples[i + 1] = static_cast<int32_t>(std::lround(std::clamp(g, 0.0, top)));
        samples[i + 2] = static_cast<int32_t>(std::lround(std::clamp(b, 0.0, top)));
    }
}

}  // namespace tarvex::imaging
